// Pacing, start-up and memory figures. Every child process started here is
// waited for, and ended by its own id when it does not end by itself.
#include "bench/measurements.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/shell.h"
#include "bench/bench_support.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "platform/timing.h"
#include "render/effects.h"

using namespace s3d;

namespace bench {

namespace {

double monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& v) { return static_cast<double>(v.tv_sec) * 1e3 + static_cast<double>(v.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// Time this thread spent ready to run but waiting for a processor, from
// the scheduler's own count; -1 where the system does not keep it. On a
// busy machine a sleep that should end before the flip ends late.
double runQueueWaitMs() {
  std::ifstream in("/proc/thread-self/schedstat");
  double running = 0, waiting = -1;
  if (!(in >> running >> waiting)) return -1;
  return waiting / 1e6;  // nanoseconds
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Nearest rank: the smallest value with at least p of them at or below it.
  const double rank = std::ceil(p * static_cast<double>(v.size()));
  const std::size_t i = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return v[std::min(i, v.size() - 1)];
}

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// Waits for the child at most `seconds`, then ends it by its id.
bool waitChild(pid_t pid, double seconds, int* status, rusage* usage) {
  const double deadline = monotonicMs() + seconds * 1e3;
  for (;;) {
    const pid_t r = wait4(pid, status, WNOHANG, usage);
    if (r == pid) return true;
    if (r < 0) return false;
    if (monotonicMs() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, status, 0, usage);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

[[maybe_unused]] void endChild(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  if (!waitChild(pid, 5, &status, nullptr)) kill(pid, SIGKILL);
}

[[maybe_unused]] bool copyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace

PacingFigures measurePacing(int flips) {
  PacingFigures f;
  startProgram(pictures().worstCase, pictures().raster);
  runMenu(MenuDynamicVScan);
  useSystemClock();  // real time from here on; the next flip is a first one
  f.nominalMs = static_cast<double>(clockFrequency() / 61) * 1e3 / static_cast<double>(clockFrequency());

  std::vector<double> ends;
  ends.reserve(static_cast<std::size_t>(flips) + 1);
  // One unmeasured flip sets the pacing reference.
  flipScreen(1);
  ends.push_back(monotonicMs());
  const double cpu0 = cpuMs(), wall0 = ends.back();
  const double waited0 = runQueueWaitMs();
  for (int i = 0; i < flips; ++i) {
    // A half-frame as renderEffect makes it: one scene, then the flip.
    beginQuads();
    if (i % 2 == 0) drawDynamicVScanEven();
    else drawDynamicVScanOdd();
    endQuads();
    flipScreen(1);
    ends.push_back(monotonicMs());
  }
  const double cpu1 = cpuMs(), wall1 = ends.back();
  const double waited1 = runQueueWaitMs();
  if (waited0 >= 0 && waited1 >= 0) f.waitedMs = waited1 - waited0;
  stopProgram();

  std::vector<double> intervals, deviations;
  for (std::size_t i = 1; i < ends.size(); ++i) {
    intervals.push_back(ends[i] - ends[i - 1]);
    deviations.push_back(std::fabs(intervals.back() - f.nominalMs));
    if (deviations.back() > 0.5) ++f.lateFlips;
  }
  f.flips = flips;
  f.minMs = percentile(intervals, 0.0);
  f.medianMs = median(intervals);
  f.p99Ms = percentile(intervals, 0.99);
  f.maxMs = percentile(intervals, 1.0);
  f.p99DeviationMs = percentile(deviations, 0.99);
  f.cpuShare = wall1 > wall0 ? (cpu1 - cpu0) / (wall1 - wall0) : 0;
  f.measured = !intervals.empty();
  return f;
}

namespace {

// Runs this program again, fresh, in one of its child modes and gives what
// it prints. A fresh process, not a fork: a fork would start with this
// process's memory, which counts in its peak and slows its first writes.
bool runSelf(const std::vector<std::string>& args, std::string& output) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::vector<char*> argv;
  static char self[] = "/proc/self/exe";
  argv.push_back(self);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execv(self, argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  return waitChild(pid, 120, &status, nullptr) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

StartupFigures measureHeadlessStartup(int runs) {
  StartupFigures f;
  const Pictures& p = pictures();
  std::vector<double> firsts, wholes;
  for (int run = 0; run < runs; ++run) {
    std::string out;
    double first = 0, whole = 0;
    if (runSelf({"--startup-child", p.demo, p.demoRaster}, out) &&
        std::sscanf(out.c_str(), "%lf %lf", &first, &whole) == 2) {
      firsts.push_back(first);
      wholes.push_back(whole);
    }
  }
  if (firsts.empty()) {
    f.note = "the start-up child failed";
    return f;
  }
  f.firstFrameMs = median(firsts);
  f.wholeMs = median(wholes);
  f.measured = true;
  return f;
}

namespace {

int startupChild(const std::string& demo, const std::string& raster) {
  // The first look at the clock during start-up is the first flip's
  // pacing, right before its present.
  static double firstLook = 0;
  headless::Config config;
  config.maxFrames = 0;
  headless::reset(config);
  overridePicturePaths(demo, raster);
  setClock(Clock{[] {
                   const double now = monotonicMs();
                   if (firstLook == 0) firstLook = now;
                   return static_cast<std::int64_t>(now * 1e6);
                 },
                 [](std::int64_t) {}, 1000000000});
  const double t0 = monotonicMs();
  startUp();
  const double whole = monotonicMs() - t0;
  std::printf("%.4f %.4f\n", firstLook - t0, whole);
  return firstLook > 0 ? 0 : 1;
}

int peakChild(char** argv) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO), dup2(devnull, STDERR_FILENO);
    execv(argv[0], argv);
    _exit(127);
  }
  if (pid < 0) return 1;
  int status = 0;
  rusage usage{};
  if (!waitChild(pid, 120, &status, &usage) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  std::printf("%ld\n", static_cast<long>(usage.ru_maxrss));  // KiB
  return 0;
}

}  // namespace

WindowStartup measureWindowStartup(int runs) {
  WindowStartup f;
#ifndef S3D_S3DTOOL
  (void)runs;
  f.note = "s3dtool not built";
  return f;
#else
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    f.note = "no X display (tools/dev.sh bench runs under Xvfb when xvfb-run is there)";
    return f;
  }
  const std::string dir = scratchPath("window");
  std::filesystem::create_directories(dir + "/TESTGFX");
  if (!copyFile(pictures().demo, dir + "/TESTGFX/XXXDEMO.png") ||
      !copyFile(pictures().demoRaster, dir + "/TESTGFX/raster.png")) {
    f.note = "cannot lay out TESTGFX for s3dtool";
    return f;
  }
  std::vector<double> firsts;
  for (int run = 0; run < runs; ++run) {
    const std::string log = dir + "/flips-" + std::to_string(run) + ".log";
    const double t0 = monotonicMs();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("S3D_FLIP_LOG", log.c_str(), 1);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      execl(S3D_S3DTOOL, S3D_S3DTOOL, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) break;
    // The log has one line per frame: "seconds.microseconds gl|raster present|repaint".
    double first = 0;
    const double deadline = t0 + 30e3;
    while (first == 0 && monotonicMs() < deadline) {
      std::ifstream in(log);
      std::string stamp, kind, what;
      while (in >> stamp >> kind >> what) {
        if (what == "present") {
          first = std::strtod(stamp.c_str(), nullptr) * 1e3;
          break;
        }
      }
      int status = 0;
      if (first == 0 && waitpid(pid, &status, WNOHANG) == pid) break;
      if (first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    endChild(pid);
    if (first > 0) firsts.push_back(first - t0);
  }
  if (firsts.empty()) {
    f.note = "s3dtool logged no present";
    return f;
  }
  f.firstFrameMs = median(firsts);
  f.measured = true;
  return f;
#endif
}

MemoryFigures measureFramesMemory() {
  MemoryFigures f;
#ifndef S3D_S3DFRAMES
  f.note = "s3dframes not built";
  return f;
#else
  const std::string tiny = scratchPath("tiny-16x16.png");
  if (!writePngFile(tiny, 16, 16, photoPixels(16, 16, 4))) {
    f.note = "cannot write the small picture";
    return f;
  }
  // Run from a fresh small process: a child's peak counts the memory it
  // started with, and this one's is large by now.
  auto peakOf = [](const std::string& picture, const std::string& out, double& mib) {
    std::string text;
    long kib = 0;
    if (!runSelf({"--peak-child", S3D_S3DFRAMES, picture, "--effect", "dynamic-vscan", "--raster", pictures().raster,
                  "--calls", "2", "--out", out},
                 text) ||
        std::sscanf(text.c_str(), "%ld", &kib) != 1)
      return false;
    mib = static_cast<double>(kib) / 1024.0;
    return true;
  };
  if (!peakOf(pictures().png2000, scratchPath("frames-2000"), f.peakMiB) ||
      !peakOf(tiny, scratchPath("frames-16"), f.baselineMiB)) {
    f.note = "s3dframes failed";
    return f;
  }
  f.measured = true;
  return f;
#endif
}

int runChildMode(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0) return startupChild(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "--peak-child") == 0) return peakChild(argv + 2);
  return -1;
}

}  // namespace bench
