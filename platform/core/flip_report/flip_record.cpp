// The flip recorder. Each flip takes two clock reads and a few stores; it
// waits in a window of the last kFlipStatisticsWindow flips for the display
// to say which refresh it landed on (statistics may arrive a few presents
// late), then goes through the analysis, which keeps counts and a histogram
// rather than every flip, and into a ring of the most recent kRecent flips
// that the report lists as they were. Memory is fixed from the first flip
// on, however long the session runs.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/flip_report/flip_analysis.h"
#include "platform/core/flip_report/flip_json.h"
#include "platform/core/flip_report/flip_page.h"
#include "platform/core/flip_report/cpu_time.h"
#include "platform/core/flip_report/flip_record.h"
#include "platform/core/flip_report/flip_verdict.h"
#include "platform/core/native_path.h"
#include "platform/flip_report.h"
#include "platform/flip_timing.h"
#include "platform/timing.h"

using namespace s3d;

namespace {

constexpr std::size_t kRecent = 4096;  // about half a minute at 144 Hz

// What stays of a flip once the analysis has taken it. The late and swap marks are kept for each
// cadence, because the run's cadence is known only when the report is summarised; pageFlips then
// picks the bit that applies.
struct RecentFlip {
  std::int64_t handed = 0;
  std::int64_t interval = -1;  // return to return since the flip before, -1 none
  std::int64_t index = -1;
  HalfFrame parity = HalfFrame::None;
  std::uint8_t late = 0, swap = 0, pause = 0;  // late and swap: bit c - 1 for cadence c
  bool lateByTime = false;
  std::int64_t step = 0, lateTicks = 0;  // as the analysis took them: how late
};

// Flips are numbered from 1: begun counts those handed over, fed those already analysed. Flips fed
// + 1 to begun wait in pending, never more than kFlipStatisticsWindow of them, so each has a slot
// to itself.
struct Recorder {
  bool on = false;
  std::FILE* file = nullptr;  // the JSON
  std::FILE* page = nullptr;  // the HTML page, when one was asked for
  std::string path, pagePath;
  // Pause kinds now, and all that were on since the last flip was handed.
  std::uint8_t pauseNow = 0, pauseSince = 0;
  HalfFrame nextParity = HalfFrame::None;
  bool inFlip = false;
  std::uint64_t begun = 0, fed = 0;
  std::array<FlipSample, kFlipStatisticsWindow> pending{};
  std::array<RecentFlip, kRecent> recent{};
  // CPU and real time are taken together at the first flip, so the share leaves out what ran
  // before it; -1 means no reading.
  double cpuAtFirstFlip = -1, realAtFirstFlip = 0;
  std::string feedbackSource;
  std::int64_t firstHanded = 0;  // the first flip's hand-over, once begun
  double settleSeconds = 0;  // start-up: settleFlipReport
  FlipRun run;
  FlipAnalysis analysis;
};

constexpr std::size_t kMaxPaths = 8;

// Windows may open before a report starts; the worst mapping of the process.
PixelMapping worstMapping = PixelMapping::NotSaid;
// --fail-on: the kinds asked for, and the exit code of the finished report.
std::uint8_t failureKinds = 0;
// Kept outside Recorder, since finishFlipReport clears the recorder and the code is asked for
// afterwards.
int exitCode = 0;

// The failed kinds are or-ed as bits onto the base: late and swap both failed give
// kFlipFailureExitBase + (FailLate | FailSwap), even when the cadence is unknown. With nothing
// asked for the result is 0.
int exitCodeOf(const FlipVerdict& v, std::uint8_t asked) {
  const struct {
    FlipFailure kind;
    Judgement judged;
  } kinds[] = {{FailLate, v.late}, {FailSwap, v.swap}, {FailCadence, v.cadence}};
  int failed = 0;
  bool unknown = false;
  for (const auto& k : kinds) {
    if (!(asked & k.kind)) continue;
    if (k.judged == Judgement::Failed) failed |= k.kind;
    if (k.judged == Judgement::Unknown) unknown = true;
  }
  // A failure found says more than a kind that could not be judged.
  if (failed) return kFlipFailureExitBase + failed;
  return unknown ? kFlipNotJudgedExit : 0;
}

Recorder& recorder() {
  static Recorder r;
  return r;
}

FlipSample& slotOf(Recorder& r, std::uint64_t number) { return r.pending[number % kFlipStatisticsWindow]; }

// Moves the oldest waiting flip into the analysis and the ring. The caller makes sure that fed <
// begun. Numbers start at 1 and ring places at 0, so flip 4097 lands in place 0 and replaces flip
// 1.
void feedOldest(Recorder& r) {
  const std::uint64_t number = ++r.fed;
  const FlipSample& f = slotOf(r, number);
  RecentFlip& kept = r.recent[(number - 1) % kRecent];
  // Worked out before addFlip gets this flip, while analysis.previous still stands for the flip
  // before it.
  kept.interval = r.analysis.havePrevious ? f.returned - r.analysis.previous.returned : -1;
  kept.index = addFlip(r.analysis, f);
  // A discarded flip reached no refresh, so the JSON lists null for it.
  if (f.outcome == FlipOutcome::Discarded) kept.index = -1;
  kept.handed = f.handed;
  kept.parity = f.parity;
  kept.late = r.analysis.lastLate;
  kept.swap = r.analysis.lastSwap;
  kept.lateByTime = r.analysis.lastLateByTime;
  kept.step = r.analysis.lastStep;
  kept.lateTicks = r.analysis.lastLateTicks;
  kept.pause = f.pause;
}

// The recent flips as the page draws them, marked as the report judged them.
std::vector<PageFlip> pageFlips(const Recorder& r, const FlipReport& report) {
  const std::uint64_t count = r.fed < kRecent ? r.fed : kRecent;
  const double frequency = static_cast<double>(r.analysis.frequency);
  // Cadence 2 tests bit 1. With no steady cadence the mask is 0, so a run with a counter marks no
  // flip late or swapped.
  const unsigned bit = report.cadence > 0 ? 1u << (report.cadence - 1) : 0u;
  std::vector<PageFlip> flips;
  flips.reserve(count);
  // Oldest first, with n counted from 0 as the ring places are: after 5000 flips n runs from 904
  // to 4999.
  for (std::uint64_t n = r.fed - count; n < r.fed; ++n) {
    const RecentFlip& f = r.recent[n % kRecent];
    PageFlip p;
    p.flip = n;
    p.seconds = static_cast<double>(f.handed - r.analysis.firstHanded) / frequency;
    p.intervalMs = f.interval < 0 ? -1 : 1000.0 * static_cast<double>(f.interval) / frequency;
    p.late = report.fromCounter ? (f.late & bit) != 0 : f.lateByTime;
    // With a counter the lateness is the refreshes beyond the cadence: a step of 3 at cadence 1 on
    // 120 Hz is 2 * 1000 / 120, about 16.7 ms. Without one it is the ticks the analysis measured.
    if (p.late)
      p.lateMs = !report.fromCounter ? 1000.0 * static_cast<double>(f.lateTicks) / frequency
                 : report.refreshHz > 0 ? static_cast<double>(f.step - report.cadence) * 1000.0 / report.refreshHz
                                        : 0;
    p.swap = report.fromCounter && (f.swap & bit) != 0;
    p.pause = f.pause;
    flips.push_back(p);
  }
  return flips;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Closes the file in either case, so the caller must drop its pointer. fclose comes first in the
// condition to run even after a short write, and its result counts because buffered text may fail
// only when flushed.
bool writeAll(std::FILE* file, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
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

// Opens the files at once, so a path that cannot be written is told before the run and not after
// it. On failure reason is set and recording stays off.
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
  std::string json = path;
  // "run.html" asks for the page and puts the JSON beside it as run.json; any other name is the
  // JSON itself, without a page.
  if (endsWith(path, ".html")) json = path.substr(0, path.size() - 5) + ".json";
  if (json != path) {
    r.page = openNativeFile(path, "w");
    if (!r.page) {
      reason = "cannot write " + path;
      return false;
    }
  }
  r.file = openNativeFile(json, "w");
  if (!r.file) {
    reason = "cannot write " + json;
    // Closed here because finishFlipReport does nothing while recording is off.
    if (r.page) std::fclose(r.page);
    r.page = nullptr;
    return false;
  }
  r.on = true;
  r.path = json;
  r.run.started = utcNow();
  r.run.version = programVersion();
  r.run.system = operatingSystemName();
  if (r.page) r.pagePath = path;
  return true;
}

// Recording goes off first, then the flips still waiting are fed with whatever statistics they
// have, and only then is the report summarised. Without a started report the call does nothing.
void finishFlipReport() {
  Recorder& r = recorder();
  if (!r.on) return;
  r.on = false;
  while (r.fed < r.begun) feedOldest(r);
  // 3 s of CPU time over 10 s of real time gives 0.3. The share is -1 when no flip was handed over
  // or the CPU time could not be read.
  const double cpu = processCpuSeconds(), real = realSeconds() - r.realAtFirstFlip;
  const double share = r.cpuAtFirstFlip >= 0 && cpu >= 0 && real > 0 ? (cpu - r.cpuAtFirstFlip) / real : -1;
  FlipReport report = summariseFlips(r.analysis, share);
  report.feedbackSource = r.feedbackSource;
  report.pixelMapping = worstMapping;
  report.run = r.run;
  const bool written = writeAll(r.file, flipReportJson(report, recentJson(r)));
  r.file = nullptr;
  const bool pageWritten =
      !r.page || writeAll(r.page, flipReportPage(report, pageFlips(r, report), r.analysis.intervals, fileNameOf(r.path)));
  r.page = nullptr;
  std::fprintf(stderr, "%s\n", flipSummaryLine(report).c_str());
  exitCode = exitCodeOf(flipVerdict(report), failureKinds);
  if (!written) std::fprintf(stderr, "flip report: cannot write %s\n", r.path.c_str());
  if (!pageWritten) std::fprintf(stderr, "flip report: cannot write %s\n", r.pagePath.c_str());
  // A fresh recorder lets another report start; exitCode and failureKinds outlive it.
  r = Recorder{};
  worstMapping = PixelMapping::NotSaid;
}

// Counts only between startFlipReport and the first flip, which turns the seconds into clock ticks
// for the analysis.
void settleFlipReport(double seconds) {
  Recorder& r = recorder();
  if (r.on && r.begun == 0 && seconds > 0) r.settleSeconds = seconds;
}

void failFlipReportOn(std::uint8_t kinds) {
  failureKinds = kinds & (FailLate | FailSwap | FailCadence);
  exitCode = 0;
}

int flipReportExitCode() { return exitCode; }

void noteFlipReportProblem(const std::string& text) {
  Recorder& r = recorder();
  if (!r.on) return;
  if (r.run.problems.size() == kMaxRunProblems)
    ++r.run.problemsOmitted;
  else
    r.run.problems.push_back(text);
}

// Holds for the next flip alone: flipHandedOver takes it and sets it back to None, so it must be
// told before each hand-over.
void noteHalfFrame(int parity) {
  Recorder& r = recorder();
  if (r.on) r.nextParity = parity == 0 ? HalfFrame::Even : parity == 1 ? HalfFrame::Odd : HalfFrame::None;
}

bool flipRecording() { return recorder().on; }

void noteFlipPause(FlipPause kind, bool paused) {
  Recorder& r = recorder();
  if (!r.on) return;
  if (paused) {
    r.pauseNow |= kind;
    r.pauseSince |= kind;
  } else {
    // pauseSince is left alone, so a pause that began and ended between two flips still marks the
    // interval.
    r.pauseNow &= static_cast<std::uint8_t>(~kind);
  }
}

// The number is valid only between flipHandedOver and flipReturned, and is 0 otherwise. It counts
// as presentCount does in noteDisplayStatistics.
std::uint64_t currentFlipNumber() {
  const Recorder& r = recorder();
  return r.on && r.inFlip ? r.begun : 0;
}

void noteDisplayStatistics(const DisplayStatistics& s) {
  Recorder& r = recorder();
  const bool said = s.outcome != FlipOutcome::NotSaid;
  // Only waiting flips can be filled in: with fed 10 and begun 14, present counts 11 to 14 are
  // taken. An older number would write into a slot that may already hold a newer flip.
  if (!r.on || (s.refreshCount == 0 && !said) || s.presentCount <= r.fed || s.presentCount > r.begun) return;
  FlipSample& f = slotOf(r, s.presentCount);
  f.outcome = s.outcome;
  if (s.refreshCount == 0 || s.outcome == FlipOutcome::Discarded) return;
  f.hasRefresh = true;
  f.refresh = s.refreshCount;
  f.refreshTime = s.counterTime;
}

void noteRefreshPeriod(double seconds, RefreshSource source) {
  Recorder& r = recorder();
  // Written as a negation so that NaN is turned away along with zero and negative periods.
  if (!r.on || !(seconds > 0)) return;
  // Once the refresh counter has given a period, only the counter may replace it.
  if (r.analysis.periodSource == RefreshSource::Counter && source != RefreshSource::Counter) return;
  r.analysis.refreshPeriod = seconds * static_cast<double>(clockFrequency());
  r.analysis.periodSource = source;
}

void noteFeedbackSource(const char* name) {
  Recorder& r = recorder();
  if (r.on && name) r.feedbackSource = name;
}

// Works without a running report and relies on the enumerators being ordered from best to worst.
void notePixelMapping(PixelMapping mapping) {
  if (static_cast<int>(mapping) > static_cast<int>(worstMapping)) worstMapping = mapping;
}

void noteFlipNotShown() {
  Recorder& r = recorder();
  if (r.on && r.inFlip) slotOf(r, r.begun).shown = false;
}

void noteVerticalBlankWait(const char* name) {
  Recorder& r = recorder();
  if (r.on) r.analysis.wait = name ? name : "";
}

void notePresentationPath(const char* windowSystem, const char* path) {
  Recorder& r = recorder();
  if (!r.on || !windowSystem || !path) return;
  if (r.run.windowSystem != windowSystem) r.run.windowSystem = windowSystem;
  // Only a change of path adds an entry: A, A, B, A is kept as A, B, A, up to kMaxPaths.
  if ((r.run.paths.empty() || r.run.paths.back() != path) && r.run.paths.size() < kMaxPaths)
    r.run.paths.push_back(path);
}

void noteFlipRunEffect(const char* effect, const std::string& picture, std::int32_t shiftA, std::int32_t shiftB) {
  Recorder& r = recorder();
  if (!r.on || !effect) return;
  FlipRunEffect e{effect, fileNameOf(picture), shiftA, shiftB, 0};
  // Once an entry was omitted, the last one kept is no longer the last one told, so it cannot show
  // a repeat.
  if (!r.run.effects.empty() && r.run.effectsOmitted == 0) {
    const FlipRunEffect& last = r.run.effects.back();
    if (last.effect == e.effect && last.picture == e.picture && last.shiftA == shiftA && last.shiftB == shiftB) return;
  }
  if (r.run.effects.size() == kMaxRunEffects) {
    ++r.run.effectsOmitted;
    return;
  }
  if (r.begun > 0)
    e.fromSeconds = static_cast<double>(clockNow() - r.firstHanded) / static_cast<double>(clockFrequency());
  r.run.effects.push_back(e);
}

void notePresentProblem(const char* text) {
  Recorder& r = recorder();
  if (r.on) r.analysis.problem = text ? text : "";
}

void flipHandedOver() {
  Recorder& r = recorder();
  if (!r.on) return;
  if (r.begun == 0) {
    r.analysis.frequency = clockFrequency();
    r.analysis.frameRate = frameRate();
    // Frame rate N waits 1/(N+1) s: rate 59 on a 10 MHz clock gives 166666 ticks.
    r.analysis.nominalInterval = frameRate() == kFrameRateDisplay ? 0 : clockFrequency() / (frameRate() + 1);
    r.analysis.settleTicks = std::llround(r.settleSeconds * static_cast<double>(clockFrequency()));
    r.cpuAtFirstFlip = processCpuSeconds();
    r.realAtFirstFlip = realSeconds();
  }
  // With a full window the new flip needs the slot of the oldest one, which must be analysed
  // before it is overwritten.
  if (r.begun - r.fed == kFlipStatisticsWindow) feedOldest(r);
  FlipSample& f = slotOf(r, ++r.begun);
  f = FlipSample{};
  f.parity = r.nextParity;
  f.pause = r.pauseSince;
  // A pause still on carries over and marks the next interval too.
  r.pauseSince = r.pauseNow;
  r.nextParity = HalfFrame::None;
  r.inFlip = true;
  // Read after the bookkeeping, so that its cost does not fall between hand-over and return.
  f.handed = clockNow();
  if (r.begun == 1) r.firstHanded = f.handed;
}

// A return without a recorded hand-over is ignored, as when the report starts in the middle of a
// flip.
void flipReturned() {
  Recorder& r = recorder();
  if (!r.on || !r.inFlip) return;
  slotOf(r, r.begun).returned = clockNow();
  r.inFlip = false;
}
