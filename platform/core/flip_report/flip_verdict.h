// The verdict on a flip report in plain words: the display's refresh rate
// and where it came from, how many refreshes each half-frame stayed on, what
// that means for frame-sequential (shutter or DLP-Link) glasses, late flips
// and eye swaps, and the --frame-rate that gives one refresh per half-frame
// where the run did not have it. It leads the summary line, the JSON and
// the page.
#pragma once
#include <string>
#include "platform/core/flip_report/flip_analysis.h"

struct FlipVerdict {
  // One refresh per half-frame, measured, with no late flip and no eye swap.
  bool clean = false;
  bool judged = false;  // the cadence, late flips and eye swaps measured
  std::string line;     // the whole verdict, one line
  std::string glasses;  // what the cadence means for the glasses; empty when not measured
  std::string advice;   // which --frame-rate gives one refresh per half-frame; empty when clean
};

FlipVerdict flipVerdict(const FlipReport& r);
