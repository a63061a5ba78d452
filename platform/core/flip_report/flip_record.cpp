// The flip recorder. Each flip takes two clock reads and a few stores; it
// waits in a window of the last kFlipStatisticsWindow flips for the display
// to say which refresh it landed on (statistics may arrive a few presents
// late), then goes through the analysis, which keeps counts and a histogram
// rather than every flip, and into a ring of the most recent kRecent flips
// that the report lists as they were. Memory is fixed from the first flip
// on, however long the session runs.
#include <array>
#include <cstdio>
#include <string>

#include "platform/core/flip_report/flip_analysis.h"
#include "platform/core/flip_report/flip_record.h"
#include "platform/flip_report.h"
#include "platform/flip_timing.h"
#include "platform/timing.h"

using namespace s3d;

namespace {

constexpr std::size_t kRecent = 4096;  // about half a minute at 144 Hz
constexpr int kPacedRate = 61;          // the frame-rate wait is frequency / 61

struct RecentFlip {
  std::int64_t handed = 0;
  std::int64_t index = -1;
  HalfFrame parity = HalfFrame::None;
};

struct Recorder {
  bool on = false;
  std::FILE* file = nullptr;
  std::string path;
  HalfFrame nextParity = HalfFrame::None;
  bool inFlip = false;
  std::uint64_t begun = 0, fed = 0;
  std::array<FlipSample, kFlipStatisticsWindow> pending{};
  std::array<RecentFlip, kRecent> recent{};
  double cpuAtFirstFlip = -1, realAtFirstFlip = 0;
  FlipAnalysis analysis;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

FlipSample& slotOf(Recorder& r, std::uint64_t number) { return r.pending[number % kFlipStatisticsWindow]; }

void feedOldest(Recorder& r) {
  const std::uint64_t number = ++r.fed;
  const FlipSample& f = slotOf(r, number);
  RecentFlip& kept = r.recent[(number - 1) % kRecent];
  kept.index = addFlip(r.analysis, f);
  kept.handed = f.handed;
  kept.parity = f.parity;
}

std::string recentJson(const Recorder& r) {
  // [seconds since the first flip, parity (0, 1, null), refresh index or null]
  const std::uint64_t count = r.fed < kRecent ? r.fed : kRecent;
  const double frequency = static_cast<double>(r.analysis.frequency);
  std::string s = "[";
  char line[96];
  for (std::uint64_t n = r.fed - count; n < r.fed; ++n) {
    const RecentFlip& f = r.recent[n % kRecent];
    const std::string parity = f.parity == HalfFrame::None ? "null" : std::to_string(static_cast<int>(f.parity));
    const std::string index = f.index < 0 ? "null" : std::to_string(f.index);
    std::snprintf(line, sizeof line, "%s\n    [%.6f, %s, %s]", n == r.fed - count ? "" : ",",
                  static_cast<double>(f.handed - r.analysis.firstHanded) / frequency, parity.c_str(), index.c_str());
    s += line;
  }
  return s + (count ? "\n  ]" : "]");
}

}  // namespace

bool startFlipReport(const std::string& path, std::string& reason) {
  Recorder& r = recorder();
  if (r.on) {
    reason = "a flip report is already being recorded";
    return false;
  }
  if (path.empty()) {
    reason = "no file named";
    return false;
  }
  r.file = std::fopen(path.c_str(), "w");
  if (!r.file) {
    reason = "cannot write " + path;
    return false;
  }
  r.on = true;
  r.path = path;
  return true;
}

void finishFlipReport() {
  Recorder& r = recorder();
  if (!r.on) return;
  r.on = false;
  while (r.fed < r.begun) feedOldest(r);
  const double cpu = processCpuSeconds(), real = realSeconds() - r.realAtFirstFlip;
  const double share = r.cpuAtFirstFlip >= 0 && cpu >= 0 && real > 0 ? (cpu - r.cpuAtFirstFlip) / real : -1;
  const FlipReport report = summariseFlips(r.analysis, share);
  const std::string json = flipReportJson(report, recentJson(r));
  const bool written = std::fwrite(json.data(), 1, json.size(), r.file) == json.size();
  const bool closed = std::fclose(r.file) == 0;
  r.file = nullptr;
  std::fprintf(stderr, "%s\n", flipSummaryLine(report).c_str());
  if (!written || !closed) std::fprintf(stderr, "flip report: cannot write %s\n", r.path.c_str());
  r = Recorder{};
}

void noteHalfFrame(int parity) {
  Recorder& r = recorder();
  if (r.on) r.nextParity = parity == 0 ? HalfFrame::Even : parity == 1 ? HalfFrame::Odd : HalfFrame::None;
}

bool flipRecording() { return recorder().on; }

std::uint64_t currentFlipNumber() {
  const Recorder& r = recorder();
  return r.on && r.inFlip ? r.begun : 0;
}

void noteDisplayStatistics(const DisplayStatistics& s) {
  Recorder& r = recorder();
  if (!r.on || s.refreshCount == 0 || s.presentCount <= r.fed || s.presentCount > r.begun) return;
  FlipSample& f = slotOf(r, s.presentCount);
  f.hasRefresh = true;
  f.refresh = s.refreshCount;
  f.refreshTime = s.counterTime;
}

void noteRefreshPeriod(double seconds, RefreshSource source) {
  Recorder& r = recorder();
  if (!r.on || !(seconds > 0)) return;
  if (r.analysis.periodSource == RefreshSource::Counter && source != RefreshSource::Counter) return;
  r.analysis.refreshPeriod = seconds * static_cast<double>(clockFrequency());
  r.analysis.periodSource = source;
}

void flipHandedOver() {
  Recorder& r = recorder();
  if (!r.on) return;
  if (r.begun == 0) {
    r.analysis.frequency = clockFrequency();
    r.analysis.nominalInterval = clockFrequency() / kPacedRate;
    r.cpuAtFirstFlip = processCpuSeconds();
    r.realAtFirstFlip = realSeconds();
  }
  if (r.begun - r.fed == kFlipStatisticsWindow) feedOldest(r);
  FlipSample& f = slotOf(r, ++r.begun);
  f = FlipSample{};
  f.parity = r.nextParity;
  r.nextParity = HalfFrame::None;
  r.inFlip = true;
  f.handed = clockNow();
}

void flipReturned() {
  Recorder& r = recorder();
  if (!r.on || !r.inFlip) return;
  slotOf(r, r.begun).returned = clockNow();
  r.inFlip = false;
}
