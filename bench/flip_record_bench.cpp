// The cost of recording one flip for the flip report: the hand-over and the
// return marks around the present (two reads of the system clock), the
// display's statistics for it, and its share of the analysis, which takes
// each flip as it leaves the window of pending flips. Millions of flips go
// through one recording, so the figure also covers a session far longer
// than any real one, in the recorder's fixed memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "platform/core/flip_report/flip_record.h"
#include "platform/flip_report.h"
#include "platform/flip_timing.h"
#include "platform/timing.h"

using namespace s3d;

namespace {

void BM_FlipRecord(benchmark::State& state) {
  useSystemClock();
  std::string reason;
  if (!startFlipReport(bench::scratchPath("flips.json"), reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  noteRefreshPeriod(1.0 / 144, RefreshSource::System);
  std::uint64_t refresh = 1000;
  int parity = 0;
  for (auto _ : state) {
    noteHalfFrame(parity ^= 1);
    flipHandedOver();
    noteDisplayStatistics({currentFlipNumber(), ++refresh, 0});
    flipReturned();
  }
  // The report itself is written once, at the end of a session: not timed,
  // and its summary line would only clutter the benchmark's output.
  std::fflush(stderr);
  const int kept = dup(STDERR_FILENO);
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDERR_FILENO);
  finishFlipReport();
  std::fflush(stderr);
  if (kept >= 0) dup2(kept, STDERR_FILENO);
  for (int fd : {kept, quiet})
    if (fd >= 0) close(fd);
}
BENCHMARK(BM_FlipRecord)->Unit(benchmark::kNanosecond)->UseRealTime();

}  // namespace
