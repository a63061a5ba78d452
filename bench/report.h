// The report: every figure beside the reference measured in the same run and
// its target, with the machine it ran on, as Markdown.
#pragma once
#include <string>
#include <vector>

#include "bench/measurements.h"

namespace bench {

struct Measurements {
  PacingFigures pacing;
  StartupFigures startup;
  WindowStartup window;
  MemoryFigures memory;
  std::vector<std::string> errors;  // benchmarks that could not run
};

// Benchmark timings come from recordTiming; the rest from `m`.
std::string reportMarkdown(const Measurements& m);

}  // namespace bench
