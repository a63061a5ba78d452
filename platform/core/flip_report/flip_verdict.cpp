#include "platform/core/flip_report/flip_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/timing.h"

using namespace s3d;

namespace {

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string hz(double v) {
  char text[32];
  // 59.94 stays 59.94; 120.000 is 120.
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string refreshWords(const FlipReport& r) {
  if (r.refreshHz <= 0) return "display refresh rate unknown";
  // Times alone measure how often the flips came, which is the display's
  // rate only when something waited for its refresh: under Xvfb or Wine at
  // --frame-rate display it would read "570 Hz display".
  if (r.refreshSource == RefreshSource::Estimated)
    return "display refresh rate not known (flips came " + hz(r.refreshHz) + " times a second)";
  const char* from = "";
  switch (r.refreshSource) {
    case RefreshSource::Counter: from = "measured by the display's refresh counter"; break;
    case RefreshSource::System: from = "as the system reports it"; break;
    case RefreshSource::Simulated: from = "simulated display"; break;
    case RefreshSource::Estimated: break;  // told above
    case RefreshSource::Unknown: from = "source unknown"; break;
  }
  return hz(r.refreshHz) + " Hz display (" + from + ")";
}

std::string glassesWords(int cadence) {
  if (cadence == 1) return "each half-frame on a refresh of its own";
  if (cadence % 2 == 0) return "each half-frame reaches both eyes";
  return "the eye order changes every flip";
}

// The frame rate that paces a half-frame within one refresh of this display:
// the wait of --frame-rate N, 1/(N+1) s, is shorter than a refresh for every
// N above the refresh rate less one; the nearest whole rate is one of them
// (60 for 59.94 Hz).
int rateForOneRefresh(double refreshHz) {
  return std::max(1, static_cast<int>(std::lround(refreshHz)));
}

std::string adviceWords(const FlipReport& r) {
  // Without the display's refreshes for each flip the cadence is not
  // known, and an estimated rate is the pacing's own: nothing to advise.
  if (r.cadence == 1 || !r.fromCounter || r.refreshHz <= 0) return {};
  const bool atDisplay = r.frameRate == kFrameRateDisplay;
  const int rate = rateForOneRefresh(r.refreshHz);
  if (atDisplay || r.frameRate >= rate)
    return "even at this frame rate a half-frame took longer than one refresh: drawing or presenting is too slow "
           "for this display";
  if (rate > kMaxFrameRate) return "--frame-rate display gives 1 refresh per half-frame on this display";
  return "--frame-rate " + std::to_string(rate) + " or --frame-rate display gives 1 refresh per half-frame on this "
         "display";
}

Judgement found(bool judged, std::uint64_t count) {
  if (!judged) return Judgement::Unknown;
  return count > 0 ? Judgement::Failed : Judgement::Clean;
}

}  // namespace

const char* judgementName(Judgement j) {
  switch (j) {
    case Judgement::Clean: return "clean";
    case Judgement::Failed: return "failed";
    case Judgement::Unknown: break;
  }
  return "unknown";
}

FlipVerdict flipVerdict(const FlipReport& r) {
  FlipVerdict v;
  const bool judged = r.fromCounter && r.cadence > 0;
  v.judged = judged;
  // Without a counter late flips are judged by time; with one only against
  // a cadence. A counter with no steady cadence has measured a bad one.
  v.late = found(judged || !r.fromCounter, r.late);
  v.swap = found(judged, r.swaps);
  v.cadence = !r.fromCounter ? Judgement::Unknown : r.cadence == 1 ? Judgement::Clean : Judgement::Failed;
  v.clean = judged && r.cadence == 1 && r.late == 0 && r.swaps == 0;
  if (judged) v.glasses = glassesWords(r.cadence);
  v.advice = adviceWords(r);

  std::string cadence;
  if (judged)
    cadence = plural(static_cast<std::uint64_t>(r.cadence), "refresh", "refreshes") + " per half-frame: " + v.glasses;
  else if (r.fromCounter)
    cadence = "no steady number of refreshes per half-frame";
  else
    cadence = "refreshes per half-frame not known (no refresh information for each flip)";

  std::string counts;
  if (judged)
    counts = (r.late == 0 ? std::string("no late flips") : plural(r.late, "late flip", "late flips")) + ", " +
             (r.swaps == 0 ? std::string("no eye swaps") : plural(r.swaps, "eye swap", "eye swaps"));
  else if (r.fromCounter)
    counts = "late flips and eye swaps not judged";
  else
    counts = (r.late == 0 ? std::string("no late flips") : plural(r.late, "late flip", "late flips")) +
             " by time, eye swaps unknown";

  v.line = std::string(v.clean ? "Clean run" : "Not clean") + ": " + refreshWords(r) + ", " + cadence + "; " +
           counts + (v.advice.empty() ? "" : "; " + v.advice) + ".";
  return v;
}

std::string startUpWords(const FlipReport& r) {
  char seconds[32], settle[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(r.startUpTicks) / static_cast<double>(r.frequency));
  std::snprintf(settle, sizeof settle, "%.1f", r.settleSeconds);
  return plural(r.startUpFlips, "flip", "flips") + " in the first " + seconds +
         " s (until the first flip shown had settled " + settle + " s), " + std::to_string(r.startUpLate) +
         " late by time, not judged";
}
