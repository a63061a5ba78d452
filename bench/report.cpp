// Builds the Markdown report from the kept timings and measurements.
#include "bench/report.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "bench/bench_support.h"
#include "platform/core/raster/kernel_choice.h"

namespace bench {

namespace {

constexpr double kBudgetMs = 2000.0 / 61.0;  // one renderEffect call: two flips
constexpr double kEffectShare = 0.05;
// The baseline kernels move a quarter of the pixels per instruction that
// the AVX-512 ones do, so they get twice the room.
constexpr double kEffectMemcpyRatio = 4.0;
constexpr double kBaselineEffectMemcpyRatio = 8.0;
constexpr double kChoiceRatio = 1.5;
constexpr double kSliceMs = 3.0;
constexpr double kPacingMedianShare = 0.005;
constexpr double kPacingP99DeviationMs = 0.5;
constexpr double kPacingCpuShare = 0.25;
constexpr double kStartupMs = 50.0;
constexpr double kPeakMiB = 64.0;
constexpr double kFlipRecordMs = 0.001;
// At --frame-rate display a call has two refreshes of the display; at
// 240 Hz it may take a tenth of them.
constexpr int kDisplayRates[] = {120, 144, 240};
constexpr double kDisplayEffectShare = 0.10;

std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

std::string firstLineWith(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      const std::size_t at = line.find_first_of(":=");
      std::string v = at == std::string::npos ? line : line.substr(at + 1);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '"')) v.erase(0, 1);
      while (!v.empty() && v.back() == '"') v.pop_back();
      return v;
    }
  return "unknown";
}

// The kinds this processor has, as text, and the one forced for this run.
std::string kernelKinds() {
  std::string kinds;
  for (KernelKind kind : kKernelKinds)
    if (kernelKindAvailable(kind)) kinds += (kinds.empty() ? "" : ", ") + std::string(kernelKindName(kind));
  if (const char* forced = std::getenv("S3D_DRAW_KERNELS"))
    kinds += std::string(" (S3D_DRAW_KERNELS=") + forced + " for the other figures)";
  return kinds;
}

std::string machine() {
  std::ostringstream s;
  utsname u{};
  uname(&u);
  double load[3] = {0, 0, 0};
  const int loads = getloadavg(load, 3);
  char date[64] = "";
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  s << "- CPU: " << firstLineWith("/proc/cpuinfo", "model name") << ", " << sysconf(_SC_NPROCESSORS_ONLN)
    << " cores online\n"
    << "- OS: " << firstLineWith("/etc/os-release", "PRETTY_NAME") << ", kernel " << u.release << " " << u.machine
    << "\n"
    << "- Load average when the report was written: "
    << (loads == 3 ? fixed(load[0], 2) + " / " + fixed(load[1], 2) + " / " + fixed(load[2], 2) : "unknown")
    << " (1 / 5 / 15 min)\n"
    << "- Date: " << date << "\n"
    << "- Row kernels: **" << kernelKindName(widestKernelKind())
    << "** by default here (the widest kind this processor has); the drawing rows are given for each of "
    << kernelKinds() << "\n"
#ifdef NDEBUG
    << "- Build: optimised (NDEBUG)\n";
#else
    << "- Build: with assertions (not a Release build; figures are pessimistic)\n";
#endif
  return s.str();
}

struct Row {
  std::string figure, measured, reference, ratio, target, met;
};

std::string yesNo(bool ok) { return ok ? "yes" : "**no**"; }

std::string table(const std::vector<Row>& rows) {
  std::ostringstream s;
  s << "| Figure | Measured | Reference (same run) | Ratio | Target | Met |\n"
    << "|---|---:|---|---:|---|---|\n";
  for (const Row& r : rows)
    s << "| " << r.figure << " | " << r.measured << " | " << r.reference << " | " << r.ratio << " | " << r.target
      << " | " << r.met << " |\n";
  return s.str();
}

Row missing(const std::string& figure, const std::string& target, const std::string& why) {
  return {figure, "not measured", why, "", target, "—"};
}

}  // namespace

std::string reportMarkdown(const Measurements& m) {
  std::vector<Row> rows;
  double memcpyMs = 0;
  const bool haveMemcpy = timingOf("BM_MemcpyBackBuffer", memcpyMs) && memcpyMs > 0;
  const std::string memcpyText = haveMemcpy ? "memcpy of the 1280 x 1024 back buffer: " + fixed(memcpyMs, 3) + " ms"
                                            : "memcpy not measured";

  // 1. One renderEffect call per effect, and slicing alone, with every kind
  // of row kernels the processor has.
  for (KernelKind kind : kKernelKinds) {
    if (!kernelKindAvailable(kind)) continue;
    const std::string name = kernelKindName(kind);
    const double limit = kind == KernelKind::Baseline ? kBaselineEffectMemcpyRatio : kEffectMemcpyRatio;
    const std::string effectTarget =
        "≤ " + fixed(kBudgetMs * kEffectShare, 2) + " ms (5% of 2/61 s) and ≤ " + fixed(limit, 0) + "× memcpy";
    double worstMs = -1;
    std::string worstEffect;
    bool allRan = true;
    for (const char* effect : {"AquaContur", "OnePixVScan", "DynamicVScan", "VScanLine"}) {
      const std::string figure = std::string("renderEffect(") + effect + "), worst-case picture, " + name + " kernels";
      double ms = 0;
      if (!timingOf(std::string("BM_RenderEffect_") + effect + "_" + name, ms)) {
        rows.push_back(missing(figure, effectTarget, "benchmark did not run"));
        allRan = false;
        continue;
      }
      if (ms > worstMs) {
        worstMs = ms;
        worstEffect = effect;
      }
      const double ratio = haveMemcpy ? ms / memcpyMs : 0;
      rows.push_back({figure, fixed(ms, 3) + " ms (" + fixed(100 * ms / kBudgetMs, 1) + "% of budget)", memcpyText,
                      haveMemcpy ? fixed(ratio, 2) + "×" : "", effectTarget,
                      yesNo(ms <= kBudgetMs * kEffectShare && haveMemcpy && ratio <= limit)});
    }
    // The worst effect call against the budget of --frame-rate display.
    const std::string displayFigure = "Worst renderEffect call, " + name + " kernels, at --frame-rate display";
    const double budget240 = 2000.0 / kDisplayRates[2];
    const std::string displayTarget = "≤ " + fixed(budget240 * kDisplayEffectShare, 2) + " ms (10% of 2/240 s)";
    if (allRan && worstMs >= 0) {
      std::string shares;
      for (int hz : kDisplayRates)
        shares += (shares.empty() ? "" : " / ") + fixed(100 * worstMs / (2000.0 / hz), 1) + "%";
      rows.push_back({displayFigure + " (" + worstEffect + ")",
                      fixed(worstMs, 3) + " ms: " + shares + " of 2 refreshes at 120 / 144 / 240 Hz", memcpyText,
                      haveMemcpy ? fixed(worstMs / memcpyMs, 2) + "×" : "", displayTarget,
                      yesNo(worstMs <= budget240 * kDisplayEffectShare)});
    } else {
      rows.push_back(missing(displayFigure, displayTarget, "a renderEffect benchmark did not run"));
    }
    const std::string figure = "sliceColumns, 1281 strips of 1 x 1024, " + name + " kernels";
    double sliceMs = 0;
    if (timingOf("BM_SliceColumns1281_" + name, sliceMs)) {
      rows.push_back({figure, fixed(sliceMs, 3) + " ms", memcpyText,
                      haveMemcpy ? fixed(sliceMs / memcpyMs, 2) + "×" : "", "≤ 3 ms", yesNo(sliceMs <= kSliceMs)});
    } else {
      rows.push_back(missing(figure, "≤ 3 ms", "benchmark did not run"));
    }
  }

  // 2. Effect choice to first frame.
  struct Choice {
    const char* figure;
    const char* bench;
    const char* bare;
    const char* bareText;
  };
  const Choice choices[] = {
      {"Effect choice, 1024 x 768 PNG", "BM_EffectChoice_Png1024", "BM_BareDecode_Png1024", "bare libpng row decode"},
      {"Effect choice, 1024 x 768 JPEG", "BM_EffectChoice_Jpeg1024", "BM_BareDecode_Jpeg1024",
       "bare libjpeg scanline decode"},
      {"Effect choice, 2000 x 1500 PNG", "BM_EffectChoice_Png2000", "BM_BareDecode_Png2000", "bare libpng row decode"},
      {"Effect choice, 4000 x 3000 JPEG (phone photo)", "BM_EffectChoice_Jpeg4000", "BM_BareDecode_Jpeg4000",
       "bare libjpeg scanline decode"},
  };
  for (const Choice& c : choices) {
    double ms = 0, bare = 0;
    if (!timingOf(c.bench, ms) || !timingOf(c.bare, bare) || bare <= 0) {
      rows.push_back(missing(c.figure, "≤ 1.5× bare decode", "benchmark did not run"));
      continue;
    }
    rows.push_back({c.figure, fixed(ms, 2) + " ms", std::string(c.bareText) + ": " + fixed(bare, 2) + " ms",
                    fixed(ms / bare, 2) + "×", "≤ 1.5× bare decode", yesNo(ms <= kChoiceRatio * bare)});
  }

  // 4. Pacing on the real clock.
  const PacingFigures& p = m.pacing;
  if (p.measured) {
    const std::string nominal = "frequency / 61 ticks: " + fixed(p.nominalMs, 3) + " ms";
    const double off = (p.medianMs - p.nominalMs) / p.nominalMs;
    rows.push_back({"Flip interval, median of " + std::to_string(p.flips) + " flips (real clock)",
                    fixed(p.medianMs, 3) + " ms", nominal, fixed(100 * off, 3) + "%", "within ±0.5%",
                    yesNo(off <= kPacingMedianShare && off >= -kPacingMedianShare)});
    rows.push_back({"Flip interval min / p99 / max", fixed(p.minMs, 3) + " / " + fixed(p.p99Ms, 3) + " / " +
                                                          fixed(p.maxMs, 3) + " ms",
                    nominal, "", "reported", "—"});
    const bool steady = p.p99DeviationMs <= kPacingP99DeviationMs;
    std::string met = yesNo(steady);
    if (!steady) {
      met += " (" + std::to_string(p.lateFlips) + " of " + std::to_string(p.flips) + " flips late";
      if (p.waitedMs >= 0)
        met += "; ready but waiting for a processor " + fixed(p.waitedMs, 1) + " ms in all: the machine was busy";
      met += ")";
    }
    rows.push_back({"Flip interval, p99 deviation from nominal", fixed(p.p99DeviationMs, 3) + " ms", nominal, "",
                    "≤ 0.5 ms", met});
    rows.push_back({"CPU time while pacing (getrusage)", fixed(100 * p.cpuShare, 1) + "% of wall time",
                    "wall time of the flips", "", "≤ 25%", yesNo(p.cpuShare <= kPacingCpuShare)});
  } else {
    rows.push_back(missing("Pacing", "median ±0.5%, p99 dev ≤ 0.5 ms, CPU ≤ 25%", p.note));
  }

  // 4b. Recording a flip for the flip report, beside a flip's budget.
  double recordMs = 0;
  if (timingOf("BM_FlipRecord", recordMs)) {
    constexpr double kFlipAt144HzMs = 1000.0 / 144.0;
    rows.push_back({"Flip report: recording one flip", fixed(recordMs * 1e6, 0) + " ns",
                    "a flip's budget at 144 Hz: " + fixed(kFlipAt144HzMs, 3) + " ms",
                    fixed(100 * recordMs / kFlipAt144HzMs, 4) + "%", "≤ 1 µs", yesNo(recordMs <= kFlipRecordMs)});
  } else {
    rows.push_back(missing("Flip report: recording one flip", "≤ 1 µs", "benchmark did not run"));
  }

  // 5. Start-up.
  double bare1024 = 0;
  const bool haveBare = timingOf("BM_BareDecode_Demo", bare1024);
  const std::string decodeRef = haveBare ? "bare decode of its start-up picture: " + fixed(bare1024, 2) + " ms"
                                         : "bare decode not measured";
  if (m.startup.measured) {
    rows.push_back({"Start-up to first presented frame, headless", fixed(m.startup.firstFrameMs, 2) + " ms",
                    decodeRef, haveBare ? fixed(m.startup.firstFrameMs / bare1024, 2) + "×" : "", "≤ 50 ms",
                    yesNo(m.startup.firstFrameMs <= kStartupMs)});
    rows.push_back({"Whole headless start-up (slicing, raster, settings too)", fixed(m.startup.wholeMs, 2) + " ms",
                    decodeRef, haveBare ? fixed(m.startup.wholeMs / bare1024, 2) + "×" : "", "reported", "—"});
  } else {
    rows.push_back(missing("Start-up to first presented frame, headless", "≤ 50 ms", m.startup.note));
  }
  if (m.window.measured) {
    rows.push_back({"Start-up to first presented frame, s3dtool under Xvfb", fixed(m.window.firstFrameMs, 1) + " ms",
                    decodeRef, "", "reported", "—"});
  } else {
    rows.push_back(missing("Start-up to first presented frame, s3dtool under Xvfb", "reported", m.window.note));
  }

  // 6. Peak memory.
  if (m.memory.measured) {
    rows.push_back({"Peak memory of s3dframes, 2000 x 1500 PNG", fixed(m.memory.peakMiB, 1) + " MiB",
                    "s3dframes with a 16 x 16 PNG: " + fixed(m.memory.baselineMiB, 1) + " MiB",
                    fixed(m.memory.peakMiB / m.memory.baselineMiB, 2) + "×", "≤ 64 MiB",
                    yesNo(m.memory.peakMiB <= kPeakMiB)});
  } else {
    rows.push_back(missing("Peak memory of s3dframes, 2000 x 1500 PNG", "≤ 64 MiB", m.memory.note));
  }

  std::ostringstream s;
  s << "# Performance\n\n"
    << "Written by `tools/dev.sh bench` (the `s3d_bench` program in a Release build). Every figure is\n"
    << "given beside a reference measured in the same run, so the ratio holds when the machine is\n"
    << "noisy. Loop timings are the median of five repetitions.\n\n"
    << "## Machine\n\n"
    << machine() << "\n"
    << "## Figures\n\n"
    << table(rows) << "\n"
    << "## How each figure is taken\n\n"
    << "- **renderEffect**: one call (both half-frames and both flips) after choosing the effect from\n"
    << "  its menu, on a 1828 x 1462 picture that fits to 1279.6 x 1023.4: R = 1280, 1281 strips of\n"
    << "  1 x 1024 that lie inside the back buffer, so every column is drawn. The clock jumps a second\n"
    << "  at every look, so pacing never waits; the scripted presenter keeps no frames. The raster is\n"
    << "  16 x 256 with magenta gaps, zoomed to 1 x 1023. Budget: 2/61 s per call. Each kind of row\n"
    << "  kernels is forced in turn (as `S3D_DRAW_KERNELS` would); the memcpy is the same for all.\n"
    << "- **Worst renderEffect call at --frame-rate display**: the slowest of the four effect calls of\n"
    << "  each kind of row kernels, as a share of a call's budget when every half-frame has one refresh\n"
    << "  of its own: 2/120, 2/144 and 2/240 s.\n"
    << "- **Effect choice**: the Dynamic VSCAN menu command, which runs loadSourcePicture (file read and\n"
    << "  decode), presentPicture (clear, draw, flip), rezoomPicture and sliceColumns. Reference: the\n"
    << "  same file opened and decoded by the bare library calls into a buffer made for it. The pictures are\n"
    << "  photo-like (gradients, ripples, noise); the JPEGs have quality 90.\n"
    << "- **sliceColumns**: right after presentPicture (outside the timing), freeing the previous 1281\n"
    << "  strips and cutting 1281 new ones.\n"
    << "- **Pacing**: half-frames of Dynamic VSCAN on the worst-case picture, flipped with the system\n"
    << "  clock; each interval is between the returns of two flips. CPU time is user plus system time\n"
    << "  of the process over the same wall time. A flip is late when no processor is free as its\n"
    << "  sleep ends; the scheduler's count of time spent waiting for one is given with a miss.\n"
    << "- **Flip report**: one flip recorded with the report on (`BM_FlipRecord`): the marks around the\n"
    << "  present on the system clock, a refresh handed in for it, and its step through the analysis;\n"
    << "  millions of flips in one recording, in the recorder's fixed memory.\n"
    << "- **Start-up, headless**: each run in a fresh child process, median of the runs, with the\n"
    << "  program's own TESTGFX pictures; the first frame is taken at the first flip's pacing, right\n"
    << "  before its present.\n"
    << "- **Start-up, Xvfb**: s3dtool started in a folder holding a copy of TESTGFX, with\n"
    << "  `S3D_FLIP_LOG`; from the fork to the first present it logs, median of the runs.\n"
    << "- **Peak memory**: `ru_maxrss` of s3dframes run as a child (`--effect dynamic-vscan --calls 2`).\n";
  if (!m.errors.empty()) {
    s << "\n## Benchmarks that could not run\n\n";
    for (const std::string& e : m.errors) s << "- " << e << "\n";
  }
  return s.str();
}

}  // namespace bench
