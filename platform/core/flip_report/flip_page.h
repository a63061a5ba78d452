// The flip report as one self-contained HTML page: the summary, a timeline
// of the recorded intervals against the refresh period with late flips, eye
// swaps and pauses marked where they happened, a histogram of the intervals,
// and what the timing source cannot tell. Inline SVG drawn here, no scripts,
// nothing from outside the file. Pure: tests feed it made-up flips.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/core/flip_report/flip_analysis.h"

// One recorded flip as the timeline shows it.
struct PageFlip {
  std::uint64_t flip = 0;  // 0-based number of the flip in the session
  double seconds = 0;      // handed over, since the first flip
  double intervalMs = -1;  // return to return since the flip before; < 0 unknown
  bool late = false, swap = false;
  double lateMs = 0;       // late: by how much, as the report judged it (refreshes late, or over the pacing)
  std::uint8_t pause = 0;  // FlipPause kinds the interval spans; 0 none
};

// The timeline's geometry, in SVG user units (the page draws them 1:1).
struct TimelineLayout {
  double left = 0, right = 0, top = 0, bottom = 0;  // the plot's frame
  double msTop = 0;              // the interval at the frame's top
  std::vector<double> x;         // per flip: its place; the middle of its gap when paused
  struct Gap {
    double x = 0, width = 0;
    std::size_t first = 0, last = 0;  // the paused flips it stands for
  };
  std::vector<Gap> gaps;
};

// Each interval takes an equal share of the width; a run of paused
// intervals takes one narrow gap of its own, however long the pause.
TimelineLayout layoutTimeline(const FlipReport& r, const std::vector<PageFlip>& flips);

// jsonName: the JSON written beside the page, as the page names it.
std::string flipReportPage(const FlipReport& r, const std::vector<PageFlip>& flips, const IntervalHistogram& h,
                           const std::string& jsonName);

// What the report's timing source cannot tell, in a sentence or two.
std::string timingSourceLimits(const FlipReport& r);
