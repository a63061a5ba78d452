// The benchmark program: runs the Google Benchmark loops, then the pacing,
// start-up and memory measurements, prints every figure beside its reference
// and target, and with --report FILE writes the same table as Markdown.
//   s3d_bench [benchmark flags] [--quick] [--loops-only] [--report FILE]
// --quick keeps every measurement short (the smoke run of the test suite);
// --loops-only runs the Google Benchmark loops alone (for profiling them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/measurements.h"
#include "bench/report.h"

namespace {

// Keeps the per-iteration real time of each benchmark: the median of its
// repetitions when there are several, else its one run.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so saved output stays plain text.
  KeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      if (run.error_occurred) {
        errors_.push_back(name + ": " + run.error_message);
        continue;
      }
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        const double ms = run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        bench::recordTiming(name, ms);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::vector<std::string> errors_;
};

bool hasFlag(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int child = bench::runChildMode(argc, argv);
  if (child >= 0) return child;
  // Our own flags first; the rest goes to Google Benchmark.
  bool quick = false, loopsOnly = false;
  std::string reportPath;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--loops-only") == 0) {
      loopsOnly = true;
    } else if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
      reportPath = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  // Medians of several repetitions hold better on a noisy machine.
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  // Interleaved repetitions put each figure and its reference in the same
  // stretch of time, whatever else the machine does meanwhile.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (!quick && !hasFlag(static_cast<int>(args.size()), args.data(), "--benchmark_repetitions")) {
    args.push_back(repetitions.data());
    args.push_back(aggregatesOnly.data());
    args.push_back(interleave.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  bench::pictures();  // made before any timing
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (loopsOnly) return reporter.errors().empty() ? 0 : 1;

  bench::Measurements m;
  std::fprintf(stderr, "pacing...\n");
  m.pacing = bench::measurePacing(quick ? 20 : 300);
  std::fprintf(stderr, "start-up...\n");
  m.startup = bench::measureHeadlessStartup(quick ? 1 : 9);
  if (quick) {
    m.window.note = "not measured in a quick run";
  } else {
    std::fprintf(stderr, "start-up in a window...\n");
    m.window = bench::measureWindowStartup(5);
  }
  std::fprintf(stderr, "memory...\n");
  m.memory = bench::measureFramesMemory();
  m.errors = reporter.errors();

  const std::string table = bench::reportMarkdown(m);
  std::cout << "\n" << table;
  if (!reportPath.empty()) {
    std::ofstream out(reportPath);
    out << table;
    if (!out) {
      std::fprintf(stderr, "s3d_bench: cannot write %s\n", reportPath.c_str());
      return 1;
    }
  }
  // A benchmark that could not run is a failure; a missed target is not.
  return m.errors.empty() ? 0 : 1;
}
