// The flip report page: the HTML around two inline SVG charts. Colours are
// chosen apart from one another (late red, eye swaps violet, pauses grey,
// intervals blue) so a late flip cannot be mistaken for a pause.
#include "platform/core/flip_report/flip_page.h"
#include "platform/core/flip_report/flip_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>


namespace {

// Builds the whole report page as one string: the verdict, two tables, a timeline and a histogram,
// both SVG, and notes on the timing source. flipReportPage puts the parts in order. Both charts
// call layoutTimeline, whose msTop, four steady intervals, is the top of the timeline and the
// range of the histogram, so the two share one scale. The layout holds one x for each flip, under
// the same index as in the flips vector, so the two must be used together. Nothing is kept between
// calls.
constexpr double kWidth = 960, kTimelineHeight = 360, kHistogramHeight = 240;
// The room above kTop holds the legend at y 14 and the eye swap diamonds from 24 to 40. Below
// kBottom come the time labels at 327 and the caption at 346, inside the height of 360. Moving
// either edge means checking these offsets.
constexpr double kLeft = 70, kRight = 940, kTop = 46, kBottom = 310;  // timeline frame
constexpr double kGapWidth = 14;    // one pause, however long
constexpr double kLabelSpacing = 56;  // the least room between two time labels
constexpr double kLateLabelSpacing = 30;  // and between two late bars' figures
// The bins span four steady intervals, so one interval takes 16 of them. At 60 Hz with a cadence
// of 1 a bin is about 1.04 ms wide.
constexpr int kHistogramBins = 64;  // plus one for everything above the top

const char* const kIntervalColour = "#1f5fbf";
const char* const kLateColour = "#e00000";
const char* const kSwapColour = "#7a2fd0";
const char* const kPauseColour = "#c0c0c0";

std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// Works character by character, so the & of an entity just written is not escaped again.
// Apostrophes stay as they are: use the result between tags or in a double-quoted attribute.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

double msOf(const FlipReport& r, std::int64_t ticks) { return 1000.0 * static_cast<double>(ticks) / r.frequency; }

// The interval a steady display gives: the refresh period times the cadence.
double expectedMs(const FlipReport& r) {
  // At 120 Hz with a cadence of 2 this gives 8.33 times 2, or 16.67 ms. Without a refresh rate the
  // median interval stands in for the period, and an unknown cadence counts as 1.
  const double period = r.refreshHz > 0 ? 1000.0 / r.refreshHz : msOf(r, r.intervalMedian);
  const double steady = period * std::max(r.cadence, 1);
  // A report without usable intervals would give 0 here. The fallback of 16.67 ms keeps msTop
  // above zero, which yOf and the histogram divide by.
  return steady > 0 ? steady : 1000.0 / 60;
}

double yOf(const TimelineLayout& l, double ms) {
  // Values over msTop are drawn on the top edge instead of outside the frame. SVG's y grows
  // downwards, hence the subtraction from bottom: with msTop 66.67, an interval of 16.67 ms lies
  // at 310 - 264 / 4 = 244.
  const double clamped = std::clamp(ms, 0.0, l.msTop);
  return l.bottom - (l.bottom - l.top) * clamped / l.msTop;
}

std::string pauseText(std::uint8_t kinds) {
  std::string s;
  for (int b = 0; b < kPauseKinds; ++b)
    if (kinds & (1u << b)) s += (s.empty() ? "" : ", ") + std::string(pauseKindName(b));
  // Kinds without a known bit still give a word, so the tooltip's brackets are not left empty.
  return s.empty() ? "pause" : s;
}

// A late flip as a red bar standing on the steady interval, as tall as the
// flip was late on the chart's own scale of ms: a flip two refreshes late
// stands twice as high as one a refresh late. A bar that reaches past the
// top says its figure there.
std::string lateBar(const TimelineLayout& l, const PageFlip& f, double x, double expected, bool labelled) {
  // A smaller y is higher up, so the min makes each bar at least 3 units tall and a tiny lateness
  // can still be seen. With a steady 16.67 ms at y 244, a flip 16.67 ms late reaches y 178, while
  // one 0.1 ms late is raised to 241.
  const double from = yOf(l, expected), to = std::min(yOf(l, expected + f.lateMs), from - 3);
  std::ostringstream s;
  s << "<line class=\"late\" data-flip=\"" << f.flip << "\" x1=\"" << fixed(x, 2) << "\" x2=\"" << fixed(x, 2)
    << "\" y1=\"" << fixed(from, 2) << "\" y2=\"" << fixed(to, 2) << "\" stroke=\"" << kLateColour
    << "\" stroke-width=\"3\"><title>flip " << f.flip << " at " << fixed(f.seconds, 3) << " s: "
    << fixed(f.lateMs, 1) << " ms late (interval " << fixed(f.intervalMs, 2) << " ms)</title></line>\n";
  // A bar past the top gets its figure even where the caller found no room, because its height is
  // cut off and no longer tells how late the flip was.
  if (labelled || expected + f.lateMs > l.msTop)
    s << "<text class=\"late-ms\" x=\"" << fixed(x, 1) << "\" y=\"" << fixed(to - 4, 1)
      << "\" text-anchor=\"middle\" font-size=\"10\" fill=\"" << kLateColour << "\">+" << fixed(f.lateMs, 1)
      << "</text>\n";
  return s.str();
}

// Where a moment lies on the axis: between the two flips around it, in
// proportion; inside a pause, in its gap.
double xOfMoment(const TimelineLayout& l, const std::vector<PageFlip>& flips, std::size_t i, double moment) {
  // The first flip has none before it to measure from, and a flip with a pause has its x in the
  // middle of the gap already.
  if (i == 0 || flips[i].pause != 0) return l.x[i];
  const double t0 = flips[i - 1].seconds, t1 = flips[i].seconds;
  // Flips at 1.00 s and 1.02 s put the moment 1.01 s halfway between them. Two flips with the same
  // time would mean a division by zero, so the later one is taken; the clamp holds moments that
  // miss the span by rounding.
  const double share = t1 > t0 ? std::clamp((moment - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
  return l.x[i - 1] + share * (l.x[i] - l.x[i - 1]);
}

// The time under the chart at round moments (every 0.01, 0.02, 0.05 ...
// 1, 2, 5, 10 s and so on), the step chosen so that the time outside
// pauses takes some eight of them. Pauses are narrow gaps, so time runs
// unevenly along the axis: a label too close to the one before is left out.
std::string timeAxis(const TimelineLayout& l, const std::vector<PageFlip>& flips) {
  if (flips.size() < 2) return {};
  double shown = 0;
  for (const PageFlip& f : flips)
    if (f.pause == 0 && f.intervalMs > 0) shown += f.intervalMs / 1000.0;
  static const double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,   2,   5,    10,   15,  30,
                                  60,   120,  300,  600, 900, 1800, 3600, 7200, 14400, 28800, 86400};
  // Takes the first step that needs no more than eight labels: 60 s shown is 12 steps of 5 s, too
  // many, but 6 steps of 10 s. If none is long enough, the last and longest stays.
  double step = kSteps[0];
  for (const double candidate : kSteps) {
    step = candidate;
    if (shown / candidate <= 8) break;
  }
  const int digits = step < 0.1 ? 2 : step < 1 ? 1 : 0;
  std::ostringstream s;
  double lastX = -1e9;
  // Kept from one moment to the next: both the moments and the flips go forward in time, so the
  // search for the first flip at or after a moment need not start again.
  std::size_t i = 0;
  const double first = flips.front().seconds, last = flips.back().seconds;
  // k counts whole steps and is multiplied each time, so rounding errors do not add up. The first
  // flip shown need not be at 0: from 3.2 s with a step of 2, k starts at 2 and the first label is
  // 4 s. The small tolerances keep a moment that falls on the first or last flip.
  for (double k = std::ceil(first / step - 1e-9); k * step <= last + 1e-9; ++k) {
    const double moment = k * step + 0.0;  // never "-0 s"
    while (i + 1 < flips.size() && flips[i].seconds < moment - 1e-9) ++i;
    const double x = xOfMoment(l, flips, i, moment);
    // Moments inside a long pause all land on the same x, so at most one of them is labelled.
    if (x - lastX < kLabelSpacing) continue;
    lastX = x;
    s << "<line class=\"tick\" x1=\"" << fixed(x, 1) << "\" x2=\"" << fixed(x, 1) << "\" y1=\"" << l.bottom
      << "\" y2=\"" << l.bottom + 5 << "\" stroke=\"#333333\"/>\n"
      << "<text class=\"time\" x=\"" << fixed(x, 1) << "\" y=\"" << l.bottom + 17
      << "\" text-anchor=\"middle\" font-size=\"11\">" << fixed(moment, digits) << " s</text>\n";
  }
  return s.str();
}

std::string timeline(const FlipReport& r, const std::vector<PageFlip>& flips) {
  // SVG paints in document order, so the order below is also the order of layers: guide lines,
  // pauses, intervals, late bars, then the frame over their edges.
  const TimelineLayout l = layoutTimeline(r, flips);
  const double expected = expectedMs(r);
  std::ostringstream s;
  s << "<svg id=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
    << kTimelineHeight << "\" viewBox=\"0 0 " << kWidth << ' ' << kTimelineHeight << "\">\n"
    << "<rect x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\"" << kTimelineHeight << "\" fill=\"#ffffff\"/>\n";
  // Multiples of the steady interval: where an on-time flip and one a
  // refresh (or two) late lie.
  for (int k = 1; k * expected <= l.msTop; ++k) {
    // As msTop is four times the steady interval, k runs from 1 to 4 and the last line falls on
    // the top of the frame.
    const double y = yOf(l, k * expected);
    s << "<line x1=\"" << l.left << "\" x2=\"" << l.right << "\" y1=\"" << fixed(y, 1) << "\" y2=\"" << fixed(y, 1)
      << "\" stroke=\"#9a9a9a\" stroke-dasharray=\"4 4\"/>\n"
      << "<text x=\"" << l.left - 6 << "\" y=\"" << fixed(y + 4, 1) << "\" text-anchor=\"end\" font-size=\"11\">"
      << fixed(k * expected, 1) << "</text>\n";
  }
  s << "<text x=\"" << l.left - 6 << "\" y=\"" << l.top - 14 << "\" text-anchor=\"end\" font-size=\"11\">ms</text>\n";
  for (const TimelineLayout::Gap& g : l.gaps) {
    const PageFlip& f = flips[g.first];
    double seconds = 0;
    std::uint8_t kinds = 0;
    // One gap may stand for several flips in a row, each with a pause before it. Their times are
    // added and their kinds merged: 1.5 s and 2 s become one block of 3.50 s, labelled with the
    // first flip. A negative interval means there is none and adds nothing.
    for (std::size_t i = g.first; i <= g.last; ++i) {
      seconds += std::max(flips[i].intervalMs, 0.0) / 1000.0;
      kinds |= flips[i].pause;
    }
    s << "<rect class=\"pause\" data-flip=\"" << f.flip << "\" x=\"" << fixed(g.x, 2) << "\" y=\"" << l.top
      << "\" width=\"" << fixed(g.width, 2) << "\" height=\"" << l.bottom - l.top << "\" fill=\"" << kPauseColour
      << "\"><title>pause before flip " << f.flip << ": " << fixed(seconds, 2) << " s (" << pauseText(kinds)
      << ")</title></rect>\n";
    // With many pauses the gaps shrink and upright text would spill over the sides. The tooltip
    // still tells the length and the kinds.
    if (g.width >= 10) {
      const double cx = g.x + g.width / 2, cy = l.bottom - 6;
      // Turned about its own starting point, the text runs upwards from near the bottom. The 4
      // units to the right centre it, since the letters stand to the left of a baseline turned
      // this way.
      s << "<text x=\"" << fixed(cx + 4, 2) << "\" y=\"" << cy << "\" transform=\"rotate(-90 " << fixed(cx + 4, 2) << ' '
        << cy << ")\" font-size=\"10\" fill=\"#404040\">" << fixed(seconds, 1) << " s " << pauseText(kinds)
        << "</text>\n";
    }
  }
  // The intervals, one polyline between two gaps.
  std::string points;
  // Writes out the points gathered so far and starts afresh, doing nothing if there are none.
  // Ending the line at a pause keeps it from being drawn across the grey gap.
  auto flush = [&] {
    if (!points.empty())
      s << "<polyline fill=\"none\" stroke=\"" << kIntervalColour << "\" stroke-width=\"1.2\" points=\"" << points
        << "\"/>\n";
    points.clear();
  };
  for (std::size_t i = 0; i < flips.size(); ++i) {
    if (flips[i].pause != 0) {
      flush();
      continue;
    }
    // A flip without an interval has no height to draw; it is passed over without breaking the
    // line.
    if (flips[i].intervalMs < 0) continue;
    points += (points.empty() ? "" : " ") + fixed(l.x[i], 2) + "," + fixed(yOf(l, flips[i].intervalMs), 2);
  }
  // The last stretch has no pause after it to end it, so without this call it would be missing.
  flush();
  // Each late bar says its figure where the one before leaves room.
  double lastFigure = -1e9;
  for (std::size_t i = 0; i < flips.size(); ++i) {
    const PageFlip& f = flips[i];
    if (f.pause != 0) continue;
    if (f.late) {
      // lastFigure moves just when a figure was given room, so spacing is measured from the last
      // one, not the last bar. Late bars at x 100, 120 and 135 label the first and the third, 35
      // units apart.
      const bool labelled = l.x[i] - lastFigure >= kLateLabelSpacing;
      if (labelled) lastFigure = l.x[i];
      s << lateBar(l, f, l.x[i], expected, labelled);
    }
    // The diamond sits above the frame, clear of the intervals and late bars. A flip that ends a
    // pause was skipped earlier in the loop, so it gets neither mark.
    if (f.swap)
      s << "<path class=\"swap\" data-flip=\"" << f.flip << "\" d=\"M" << fixed(l.x[i], 2) << ',' << l.top - 22
        << " l6,8 l-6,8 l-6,-8 z\" fill=\"" << kSwapColour << "\"><title>eye swap at flip " << f.flip << ", "
        << fixed(f.seconds, 3) << " s</title></path>\n";
  }
  s << "<rect x=\"" << l.left << "\" y=\"" << l.top << "\" width=\"" << l.right - l.left << "\" height=\""
    << l.bottom - l.top << "\" fill=\"none\" stroke=\"#333333\"/>\n";
  s << timeAxis(l, flips);
  s << "<text x=\"" << (l.left + l.right) / 2 << "\" y=\"" << l.bottom + 36
    << "\" text-anchor=\"middle\" font-size=\"12\">flip after flip (time since the first flip)</text>\n"
    << "<text x=\"" << l.left << "\" y=\"" << 14 << "\" font-size=\"12\">"
    << "<tspan fill=\"" << kIntervalColour << "\">&#9632; interval</tspan>  "
    << "<tspan fill=\"" << kLateColour << "\">&#9632; late flip, as tall as it was late (+ms)</tspan>  "
    << "<tspan fill=\"" << kSwapColour << "\">&#9670; eye swap</tspan>  "
    << "<tspan fill=\"#808080\">&#9632; pause of the program's own</tspan>"
    << "  <tspan fill=\"#666666\">- - - multiples of " << fixed(expected, 2) << " ms</tspan></text>\n"
    << "</svg>\n";
  return s.str();
}

std::string histogram(const FlipReport& r, const std::vector<PageFlip>& flips, const IntervalHistogram& h) {
  // Only msTop is used from this layout. The bars come from h, not from the flips, which may be
  // just the last part of the session.
  const TimelineLayout l = layoutTimeline(r, flips);
  const double left = kLeft, right = kRight, top = 20, bottom = 190;
  std::vector<std::uint64_t> bins(kHistogramBins + 1, 0);
  const double binMs = l.msTop / kHistogramBins;
  for (std::size_t b = 0; b < h.counts.size(); ++b) {
    if (h.counts[b] == 0) continue;
    // h has its own, differently sized buckets. Each is moved whole to the bin of its mean
    // interval, the sum of its ticks over its count; empty ones are skipped above, which also
    // avoids dividing by zero.
    const double mean = msOf(r, static_cast<std::int64_t>(h.sums[b] / h.counts[b]));
    // With bins of 1.04 ms a mean of 20 ms goes to bin 19. A mean of 70 ms would be bin 67, so the
    // min puts it in bin 64, the extra one.
    bins[static_cast<std::size_t>(std::min<double>(kHistogramBins, std::floor(mean / binMs)))] += h.counts[b];
  }
  const std::uint64_t most = *std::max_element(bins.begin(), bins.end());
  const double barWidth = (right - left) / (kHistogramBins + 1);
  std::ostringstream s;
  s << "<svg id=\"histogram\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
    << kHistogramHeight << "\" viewBox=\"0 0 " << kWidth << ' ' << kHistogramHeight << "\">\n"
    << "<rect x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\"" << kHistogramHeight << "\" fill=\"#ffffff\"/>\n";
  for (std::size_t b = 0; b < bins.size(); ++b) {
    // Also guards the division below: with no intervals at all, most is 0 and its logarithm term
    // is 0, but then every bin is skipped. For scale, if the tallest holds 999, a bin of 9 is
    // drawn a third as high, as log10 gives 1 against 3.
    if (bins[b] == 0) continue;
    // Heights on a log scale: one stray interval among thousands still shows.
    const double height = (bottom - top) * std::log10(1.0 + static_cast<double>(bins[b])) /
                          std::log10(1.0 + static_cast<double>(most));
    const bool over = b == static_cast<std::size_t>(kHistogramBins);
    s << "<rect class=\"bin\" x=\"" << fixed(left + static_cast<double>(b) * barWidth, 2) << "\" y=\""
      << fixed(bottom - height, 2) << "\" width=\"" << fixed(barWidth - 1, 2) << "\" height=\"" << fixed(height, 2)
      << "\" fill=\"" << (over ? kLateColour : kIntervalColour) << "\"><title>" << bins[b] << " intervals "
      << (over ? "over " + fixed(l.msTop, 1) : fixed(static_cast<double>(b) * binMs, 1) + "-" +
                                                   fixed(static_cast<double>(b + 1) * binMs, 1))
      << " ms</title></rect>\n";
  }
  const double expected = expectedMs(r);
  for (int k = 1; k * expected <= l.msTop; ++k) {
    // Goes from ms to bins to units on the page. One steady interval is 16 bins of about 13.4
    // units, so the first line is near x 284, and the fourth marks where the overflow bar begins.
    const double x = left + k * expected / binMs * barWidth;
    s << "<line x1=\"" << fixed(x, 1) << "\" x2=\"" << fixed(x, 1) << "\" y1=\"" << top << "\" y2=\"" << bottom
      << "\" stroke=\"#9a9a9a\" stroke-dasharray=\"4 4\"/>\n"
      << "<text x=\"" << fixed(x, 1) << "\" y=\"" << bottom + 16 << "\" text-anchor=\"middle\" font-size=\"11\">"
      << fixed(k * expected, 1) << " ms</text>\n";
  }
  s << "<line x1=\"" << left << "\" x2=\"" << right << "\" y1=\"" << bottom << "\" y2=\"" << bottom
    << "\" stroke=\"#333333\"/>\n"
    << "<text x=\"" << (left + right) / 2 << "\" y=\"" << bottom + 38 << "\" text-anchor=\"middle\" font-size=\"12\">"
    << "interval (ms); bar heights on a log scale; the last bar counts everything over " << fixed(l.msTop, 1)
    << " ms; " << most << " in the tallest</text>\n"
    << "</svg>\n";
  return s.str();
}

// The value goes in as HTML, which lets the effect rows use a strong tag. Callers must run any
// text from outside through escaped first.
void row(std::ostringstream& s, const std::string& name, const std::string& value) {
  s << "<tr><th>" << name << "</th><td>" << value << "</td></tr>\n";
}

// When, what and where, above the figures.
std::string runTable(const FlipReport& r) {
  const FlipRun& run = r.run;
  std::ostringstream s;
  s << "<table class=\"run\">\n";
  std::string started = run.started;
  // A time of the form YYYY-MM-DDThh:mm:ssZ has 20 characters with the T at index 10; it is split
  // there and its last character dropped in favour of "UTC". Any other form is shown as it came.
  if (started.size() == 20 && started[10] == 'T') started = started.substr(0, 10) + " " + started.substr(11, 8) + " UTC";
  row(s, "recorded", started.empty() ? "unknown" : escaped(started));
  row(s, "version", run.version.empty() ? "unknown" : escaped(run.version));
  row(s, "system", run.system.empty() ? "unknown" : escaped(run.system));
  const std::string paths = presentationText(run);
  row(s, "window system", run.windowSystem.empty() ? "not told"
                                                   : escaped(run.windowSystem) + (paths.empty() ? "" : ", " + escaped(paths)));
  // A rate that was not told is not given as the display's own; if there is one, it is named as
  // coming from the median interval.
  row(s, "display refresh",
      refreshTold(r) ? fixed(r.refreshHz, 2) + " Hz (" + refreshSourceName(r.refreshSource) + ")"
           : std::string("not known") + (r.refreshHz > 0 ? " (the flips' median interval gives " + fixed(r.refreshHz, 2) + " Hz)" : ""));
  if (run.effects.empty()) row(s, "effect", "none chosen");
  for (const FlipRunEffect& e : run.effects)
    row(s, "effect", "<strong>" + escaped(e.effect) + "</strong> on " + escaped(e.picture) + ", shift A " +
                         std::to_string(e.shiftA) + ", shift B " + std::to_string(e.shiftB) + ", from " +
                         fixed(e.fromSeconds, 1) + " s");
  if (run.effectsOmitted > 0) row(s, "effect", "and " + std::to_string(run.effectsOmitted) + " more changes");
  s << "</table>\n";
  return s.str();
}

std::string summary(const FlipReport& r) {
  std::ostringstream s;
  // Late flips have a figure without a counter too, as an estimate, so only a counter without a
  // steady cadence leaves them unjudged. Eye swaps need the counter as well, which is why their
  // row tests for both.
  const bool judged = !r.fromCounter || r.cadence > 0;
  s << "<table>\n";
  row(s, "timing source", r.fromCounter ? "refresh counter" : "return times (estimated)");
  row(s, "refresh rate",
      r.refreshHz > 0 ? fixed(r.refreshHz, 2) + " Hz (" + refreshSourceName(r.refreshSource) + ")" : "unknown");
  row(s, "flips", std::to_string(r.flips) + " in " + fixed(r.seconds, 1) + " s (" + std::to_string(r.halfFrames) +
                      " half-frames)");
  if (r.fromCounter) row(s, "cadence", r.cadence > 0 ? std::to_string(r.cadence) + (r.cadence == 1 ? " refresh" : " refreshes") + " per half-frame" : "no steady cadence");
  row(s, "late flips",
      judged ? std::to_string(r.late) + (r.fromCounter ? " (" + std::to_string(r.lateRefreshes) + " refreshes late in all)"
                                                       : " (intervals over " + fixed(msOf(r, r.lateThreshold), 2) + " ms)")
             : "not judged");
  row(s, "eye swaps", r.fromCounter && judged ? std::to_string(r.swaps) + (r.outOfPhaseAtEnd ? " (ended swapped)" : "")
                                              : "unknown");
  row(s, "intervals", "min " + fixed(msOf(r, r.intervalMin), 2) + " ms, median " + fixed(msOf(r, r.intervalMedian), 2) +
                          " ms, 99% under " + fixed(msOf(r, r.intervalP99), 2) + " ms, max " +
                          fixed(msOf(r, r.intervalMax), 2) + " ms");
  std::string pauses = std::to_string(r.pauses);
  if (r.pauses > 0) {
    std::string kinds;
    // Kinds that did not occur are left out here, unlike in the JSON, where each is listed with
    // its 0.
    for (int b = 0; b < kPauseKinds; ++b)
      if (r.pausesByKind[static_cast<std::size_t>(b)])
        kinds += (kinds.empty() ? "" : ", ") + std::string(pauseKindName(b)) + " " +
                 std::to_string(r.pausesByKind[static_cast<std::size_t>(b)]);
    pauses += " (" + fixed(r.pausedSeconds, 2) + " s: " + kinds + "), left out of the intervals and the late flips";
  }
  row(s, "pauses", pauses);
  if (r.settleSeconds > 0) row(s, "start-up", escaped(startUpWords(r)));
  if (!r.feedbackSource.empty())
    row(s, "presentation feedback", escaped(r.feedbackSource) + ": " + std::to_string(r.presented) + " presented, " +
                                        std::to_string(r.discarded) + " discarded by the compositor");
  if (const char* mapping = pixelMappingName(r.pixelMapping)) row(s, "pixel mapping", mapping);
  if (r.cpuShare >= 0) row(s, "CPU share", fixed(100.0 * r.cpuShare, 1) + " %");
  s << "</table>\n";
  return s.str();
}

}  // namespace

// Works in two passes: the first counts what needs room, the second hands the room out from left
// to right. A run of flips with pauses shares one narrow gap, a flip with an interval gets a slot,
// and one with neither takes no width.
TimelineLayout layoutTimeline(const FlipReport& r, const std::vector<PageFlip>& flips) {
  TimelineLayout l;
  l.left = kLeft;
  l.right = kRight;
  l.top = kTop;
  l.bottom = kBottom;
  l.msTop = 4 * expectedMs(r);
  std::size_t slots = 0, runs = 0;
  for (std::size_t i = 0; i < flips.size(); ++i) {
    if (flips[i].pause != 0)
      runs += i == 0 || flips[i - 1].pause == 0;
    else if (flips[i].intervalMs >= 0)
      ++slots;
  }
  const double width = l.right - l.left;
  // Gaps together take at most a quarter of the 870 units. Ten runs keep the full 14 each, while a
  // hundred shrink to 2.175, or 217.5 in all.
  const double gap = runs ? std::min(kGapWidth, 0.25 * width / static_cast<double>(runs)) : 0;
  // Slots are equal whatever the interval's length, so the axis counts flips, not seconds. With 10
  // runs and 1000 slots each slot is (870 - 140) / 1000 = 0.73 wide. The zero cases here and above
  // avoid dividing by nothing.
  const double slot = slots ? (width - static_cast<double>(runs) * gap) / static_cast<double>(slots) : 0;
  double cursor = l.left;
  l.x.resize(flips.size());
  for (std::size_t i = 0; i < flips.size(); ++i) {
    if (flips[i].pause != 0) {
      // Must be the same test for the start of a run as in the first pass, or the widths handed
      // out would not add up to the frame. It also makes sure that a gap exists before gaps.back()
      // is used below.
      if (i == 0 || flips[i - 1].pause == 0) {
        l.gaps.push_back({cursor, gap, i, i});
        cursor += gap;
      }
      // Each further flip of the run stretches the gap's range of indices but not its width, and
      // shares the x in its middle.
      l.gaps.back().last = i;
      l.x[i] = l.gaps.back().x + gap / 2;
    } else if (flips[i].intervalMs >= 0) {
      l.x[i] = cursor + slot / 2;
      cursor += slot;
    } else {
      // Usually a flip with none before it: it stands at the current edge and leaves the cursor
      // alone. It must still get an x, since the loops over the flips read l.x under the same
      // index.
      l.x[i] = cursor;
    }
  }
  return l;
}

// Returns plain text, not HTML; flipReportPage escapes it.
std::string timingSourceLimits(const FlipReport& r) {
  if (r.fromCounter)
    return "Every flip's refresh came from the display's refresh counter, so late flips and eye swaps are counted "
           "in refreshes. It cannot tell what happens after the counter: a monitor or projector that drops, repeats "
           "or delays frames inside itself, or shutter glasses out of step with the display, look clean here.";
  return "There was no refresh counter: the figures are the times the presents came back, so they are estimated. "
         "They cannot tell which refresh a half-frame reached: eye swaps are unknown, and a late flip is only an "
         "interval over 1.5 pacing intervals; a half-frame a refresh late whose present returned on time is not "
         "seen.";
}

std::string flipReportPage(const FlipReport& r, const std::vector<PageFlip>& flips, const IntervalHistogram& h,
                           const std::string& jsonName) {
  std::ostringstream s;
  // Styles and charts are written into the page itself, so it opens without any other file. The
  // JSON file's name appears near the end as text, not as a link.
  s << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Flip report</title>\n<style>\n"
    << "body { font-family: sans-serif; margin: 16px; color: #202020; background: #ffffff; }\n"
    << "table { border-collapse: collapse; }\n"
    << "table.run { margin-bottom: 10px; color: #404040; }\n"
    << "th, td { text-align: left; padding: 2px 12px 2px 0; font-size: 14px; }\n"
    << "th { min-width: 130px; }\n"
    << "h1 { font-size: 20px; } h2 { font-size: 16px; margin-top: 20px; }\n"
    << "p { max-width: 960px; font-size: 14px; }\n"
    << "svg { display: block; }\n"
    << "</style>\n</head>\n<body>\n<h1>Flip report</h1>\n"
    << "<p class=\"verdict\"><strong>" << escaped(flipVerdict(r).line) << "</strong></p>\n"
    << runTable(r) << summary(r) << "<h2>Every recorded interval</h2>\n";
  // The flips may be only the tail of the session. The timeline then shows just that tail, while
  // the tables from r and the histogram from h still cover the whole, so the page says so before
  // the charts.
  if (flips.size() < r.flips)
    s << "<p>The last " << flips.size() << " of " << r.flips
      << " flips; the figures above cover the whole session.</p>\n";
  s << timeline(r, flips) << "<h2>Intervals</h2>\n" << histogram(r, flips, h) << "<h2>Timing source</h2>\n<p>"
    << (r.fromCounter ? "refresh counter" : "return times") << ". " << escaped(timingSourceLimits(r)) << "</p>\n"
    << "<p>Pauses of the program's own (a menu, a file dialog or message box, a window drag, no effect running) "
    << "are counted apart and shown as grey gaps, not as late flips. Every figure is also in "
    << escaped(jsonName) << ".</p>\n</body>\n</html>\n";
  return s.str();
}
