// The verdict on a flip report in plain words: the display's refresh rate
// and where it came from, how many refreshes each half-frame stayed on, what
// that means for frame-sequential (shutter or DLP-Link) glasses, late flips
// and eye swaps, and the --frame-rate that gives one refresh per half-frame
// where the run did not have it. It leads the summary line, the JSON and
// the page.
#pragma once
#include <cstdint>
#include <string>
#include "platform/core/flip_report/flip_analysis.h"

// How one kind came out: late flips, eye swaps, the cadence.
enum class Judgement : std::uint8_t { Clean, Failed, Unknown };
// "clean", "failed", "unknown".
const char* judgementName(Judgement j);

struct FlipVerdict {
  // One refresh per half-frame, measured, with no late flip and no eye swap.
  bool clean = false;
  bool judged = false;  // the cadence, late flips and eye swaps measured
  std::string line;     // the whole verdict, one line
  std::string glasses;  // what the cadence means for the glasses; empty when not measured
  std::string advice;   // which --frame-rate gives one refresh per half-frame; empty when clean
  // Each kind apart, for --fail-on and for a rig reading the JSON. Late
  // flips without a counter are judged by time; eye swaps and the cadence
  // need the display's refresh for each flip, else they are unknown.
  Judgement late = Judgement::Unknown, swap = Judgement::Unknown, cadence = Judgement::Unknown;
};

FlipVerdict flipVerdict(const FlipReport& r);

// The start-up flips as the summary line and the page say them: "12 flips
// in the first 0.61 s (until the first flip shown had settled 0.5 s), 1 late
// by time, not judged".
std::string startUpWords(const FlipReport& r);
