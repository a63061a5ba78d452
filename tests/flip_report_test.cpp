// The flip report: the analysis over made-up flip sequences (cadence, late
// flips, eye-phase slips, counter wraps and jumps, no refresh information),
// and the recorder behind flipScreen on the simulated display.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/release.h"
#include "app/shell.h"
#include "core_support.h"
#include "flip_report_support.h"
#include "platform/core/flip_report/flip_analysis.h"
#include "platform/core/flip_report/flip_json.h"
#include "platform/flip_report.h"
#include "platform/flip_timing.h"

using namespace s3d;

namespace {

constexpr std::int64_t kFrequency = 1000000;  // microsecond ticks
constexpr std::int64_t kPeriod = 16667;       // 60 Hz

// Half-frames, even first, landing on these refreshes of a display whose
// counter reads counter(refresh); each is handed over a little before its
// refresh and returns a little after, as a swap that waits for it does.
struct Sequence {
  std::vector<std::int64_t> refreshes;
  std::function<std::uint64_t(std::int64_t)> counter = [](std::int64_t r) { return 5000 + r; };
  bool haveRefresh = true;
  std::size_t pausedAt = SIZE_MAX;  // the flip whose interval spans a menu, if any
};

// The refreshes with the interval before flip `at` spanning a menu.
Sequence pausedBefore(std::vector<std::int64_t> refreshes, std::size_t at) {
  Sequence s{std::move(refreshes)};
  s.pausedAt = at;
  return s;
}

FlipAnalysis analysed(const Sequence& s) {
  FlipAnalysis a;
  a.frequency = kFrequency;
  a.nominalInterval = kFrequency / 61;
  if (s.haveRefresh) {
    a.refreshPeriod = kPeriod;
    a.periodSource = RefreshSource::Counter;
  }
  for (std::size_t i = 0; i < s.refreshes.size(); ++i) {
    const std::int64_t at = 1000000 + s.refreshes[i] * kPeriod;
    FlipSample f;
    f.handed = at - 3000;
    f.returned = at + 40;
    f.parity = i % 2 ? HalfFrame::Odd : HalfFrame::Even;
    f.hasRefresh = s.haveRefresh;
    f.refresh = s.counter(s.refreshes[i]);
    f.refreshTime = at;
    if (i == s.pausedAt) f.pause = PauseMenu;
    addFlip(a, f);
  }
  return a;
}

std::vector<std::uint64_t> flipsOf(const std::vector<FlipEvent>& events) {
  std::vector<std::uint64_t> flips;
  for (const FlipEvent& e : events) flips.push_back(e.flip);
  return flips;
}

std::vector<std::int64_t> steady(int count, int cadence, std::int64_t from = 0) {
  std::vector<std::int64_t> r;
  for (int i = 0; i < count; ++i) r.push_back(from + i * cadence);
  return r;
}

std::vector<std::int64_t> joined(std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  Sequence sequence;
  int cadence;
  std::vector<std::uint64_t> lateFlips;
  std::uint64_t lateRefreshes;
  std::vector<std::uint64_t> swapFlips;
  bool inStartPhaseAtEnd;
  std::uint64_t discontinuities;
};

TEST(FlipAnalysis, CadenceLateFlipsAndEyeSwaps) {
  const std::uint64_t wrapAt = std::uint64_t{1} << 32;
  const Case cases[] = {
      {"steady cadence 1", {steady(20, 1)}, 1, {}, 0, {}, true, 0},
      {"steady cadence 2", {steady(20, 2)}, 2, {}, 0, {}, true, 0},
      // Half-frame 3 a refresh late: from there on each eye sees the other's.
      {"one late flip", {joined(steady(3, 1), steady(10, 1, 4))}, 1, {3}, 1, {3}, false, 0},
      {"two late flips swap back",
       {joined(joined(steady(3, 1), steady(3, 1, 4)), steady(6, 1, 8))}, 1, {3, 6}, 2, {3, 6}, true, 0},
      {"stall of three refreshes", {joined(steady(4, 1), steady(8, 1, 7))}, 1, {4}, 3, {4}, false, 0},
      {"stall of two refreshes", {joined(steady(4, 1), steady(8, 1, 6))}, 1, {4}, 2, {}, true, 0},
      // At cadence 2 one refresh late puts a half-frame half a cycle out.
      {"cadence 2, one refresh late", {joined(steady(3, 2), steady(8, 2, 7))}, 2, {3}, 1, {3}, false, 0},
      {"cadence 2, stall of two", {joined(steady(3, 2), steady(8, 2, 8))}, 2, {3}, 2, {3}, false, 0},
      // The phase is taken from the first steady step, so a late first flip
      // is late but swaps nothing.
      {"first flip late", {joined(steady(1, 1), steady(12, 1, 2))}, 1, {1}, 1, {}, true, 0},
      // Two flips off the cadence before the first steady step: a phase
      // taken from either of them would report a swap that never happened.
      {"first two flips late", {joined({0, 2}, steady(12, 1, 4))}, 1, {1, 2}, 2, {}, true, 0},
      {"cadence 2, first two flips late", {joined({0, 3}, steady(12, 2, 6))}, 2, {1, 2}, 2, {}, true, 0},
      {"counter wraps at 32 bits",
       {steady(12, 1), [=](std::int64_t r) { return (wrapAt - 5 + static_cast<std::uint64_t>(r)) % wrapAt; }},
       1, {}, 0, {}, true, 1},
      {"counter jumps ahead",
       {steady(12, 1), [](std::int64_t r) { return static_cast<std::uint64_t>(r < 6 ? 100 + r : 90000 + r); }}, 1,
       {}, 0, {}, true, 1},
      // After a pause the eye phase is taken afresh: the first half-frame
      // after it, whatever refresh it lands on, swaps nothing.
      {"pause at the fifth flip", pausedBefore({0, 1, 2, 3, 9, 10, 11, 12}, 4), 1, {}, 0, {}, true, 0},
      {"counter jumps back over a real late flip",
       {joined(steady(6, 1), steady(6, 1, 7)), [](std::int64_t r) { return static_cast<std::uint64_t>(r < 6 ? 700 + r : r); }},
       1, {6}, 1, {6}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlipReport r = summariseFlips(analysed(c.sequence), -1);
    EXPECT_TRUE(r.fromCounter);
    EXPECT_EQ(r.flips, c.sequence.refreshes.size());
    EXPECT_EQ(r.cadence, c.cadence);
    EXPECT_EQ(flipsOf(r.lateEvents), c.lateFlips);
    EXPECT_EQ(r.late, c.lateFlips.size());
    EXPECT_EQ(r.lateRefreshes, c.lateRefreshes);
    EXPECT_EQ(flipsOf(r.swapEvents), c.swapFlips);
    EXPECT_EQ(r.swaps, c.swapFlips.size());
    EXPECT_EQ(!r.outOfPhaseAtEnd, c.inStartPhaseAtEnd);
    EXPECT_EQ(r.discontinuities, c.discontinuities);
    EXPECT_NEAR(r.refreshHz, 60.0, 0.01);
    EXPECT_EQ(r.refreshSource, RefreshSource::Counter);
  }
}

TEST(FlipAnalysis, RefreshIndicesTakeWrapsOut) {
  FlipAnalysis a;
  a.frequency = kFrequency;
  a.refreshPeriod = kPeriod;
  std::vector<std::int64_t> indices;
  const std::uint64_t counters[] = {0xFFFFFFFEu, 0xFFFFFFFFu, 0, 2};
  for (int i = 0; i < 4; ++i) {
    FlipSample f;
    f.handed = f.returned = f.refreshTime = 1000000 + (i < 3 ? i : 4) * kPeriod;
    f.parity = i % 2 ? HalfFrame::Odd : HalfFrame::Even;
    f.hasRefresh = true;
    f.refresh = counters[i];
    indices.push_back(addFlip(a, f));
  }
  EXPECT_EQ(indices, (std::vector<std::int64_t>{0, 1, 2, 4}));
}

TEST(FlipAnalysis, WithoutRefreshInformationOnlyIntervalsAndLongOnes) {
  // Return times only: one interval of 30 ms among 16.4 ms ones.
  FlipAnalysis a;
  a.frequency = kFrequency;
  a.nominalInterval = kFrequency / 61;  // 16393
  std::int64_t t = 0;
  for (int i = 0; i < 101; ++i) {
    t += i == 50 ? 30000 : i == 70 ? 24000 : i == 80 ? 15000 : 16393;
    FlipSample f;
    f.handed = t - 500;
    f.returned = t;
    f.parity = i % 2 ? HalfFrame::Odd : HalfFrame::Even;
    addFlip(a, f);
  }
  const FlipReport r = summariseFlips(a, 0.12);
  EXPECT_FALSE(r.fromCounter);
  EXPECT_EQ(r.cadence, 0);
  EXPECT_EQ(r.swaps, 0u);
  EXPECT_EQ(flipsOf(r.lateEvents), std::vector<std::uint64_t>{50});  // 24 ms is under 1.5 x 16.393
  EXPECT_EQ(r.late, 1u);
  EXPECT_EQ(r.lateThreshold, 24589);
  EXPECT_EQ(r.intervalMin, 15000);
  EXPECT_EQ(r.intervalMax, 30000);
  EXPECT_EQ(r.intervalMedian, 16393);
  EXPECT_EQ(r.intervalP99, 24000);
  EXPECT_EQ(r.refreshSource, RefreshSource::Estimated);
  EXPECT_NEAR(r.refreshHz, 61.0, 0.2);
  EXPECT_EQ(flipSummaryLine(r), "Not clean: display refresh rate not known (flips came 61 times a second), "
                                "refreshes per half-frame not known (no refresh information for each flip); 1 late flip by time, eye swaps "
                                "unknown. Details: flips 101 in 1.7 s at 61.00 Hz (estimated): estimated from return times, late 1, "
                                "eye swaps unknown");
  const std::string json = flipReportJson(r, "");
  EXPECT_NE(json.find("\"timing_source\": \"return times\""), std::string::npos);
  EXPECT_NE(json.find("\"eye_swaps\": null"), std::string::npos);
  EXPECT_NE(json.find("\"cpu_share\": 0.1200"), std::string::npos);
}

// The verdict as fields a rig reads without parsing words: for late flips,
// eye swaps and the cadence, clean, failed or unknown, with the counts.
TEST(FlipAnalysis, VerdictGivesEachKindAsAField) {
  const auto fields = [](const char* late, const char* lateCount, const char* swap, const char* swapCount,
                         const char* cadence, const char* refreshes) {
    return std::string("\"late\": {\"result\": \"") + late + "\", \"count\": " + lateCount +
           "}, \"swap\": {\"result\": \"" + swap + "\", \"count\": " + swapCount +
           "}, \"cadence\": {\"result\": \"" + cadence + "\", \"refreshes_per_half_frame\": " + refreshes + "}}";
  };
  const struct {
    const char* setUp;
    bool fromCounter;
    int cadence;
    std::uint64_t late, swaps;
    std::string fields;
  } cases[] = {
      {"clean", true, 1, 0, 0, fields("clean", "0", "clean", "0", "clean", "1")},
      {"120 Hz at 60, late and swapped", true, 2, 3, 1, fields("failed", "3", "failed", "1", "failed", "2")},
      {"a swap alone", true, 1, 0, 2, fields("clean", "0", "failed", "2", "clean", "1")},
      {"a counter but no steady cadence", true, 0, 0, 0, fields("unknown", "null", "unknown", "null", "failed", "null")},
      {"no counter, late by time", false, 0, 2, 0, fields("failed", "2", "unknown", "null", "unknown", "null")},
      {"no counter, nothing late", false, 0, 0, 0, fields("clean", "0", "unknown", "null", "unknown", "null")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setUp);
    FlipReport r;
    r.frequency = kFrequency;
    r.fromCounter = c.fromCounter;
    r.cadence = c.cadence;
    r.late = c.late;
    r.swaps = c.swaps;
    r.refreshHz = 60;
    r.refreshSource = c.fromCounter ? RefreshSource::Counter : RefreshSource::Estimated;
    const std::string json = flipReportJson(r, "");
    const std::size_t verdict = json.find("\"verdict\": {");
    const std::size_t run = json.find("\"run\": {");
    ASSERT_LT(verdict, run);
    EXPECT_NE(json.substr(verdict, run - verdict).find(c.fields), std::string::npos) << json.substr(verdict, run - verdict);
  }
}

// What the window system tells besides the flips: flips that did not reach
// the display, the wait it made itself, and a problem, escaped for JSON.
TEST(FlipAnalysis, NotShownFlipsTheWaitAndAProblemAreReported) {
  const struct {
    int notShown;
    const char* wait;
    const char* problem;
    const char* waitJson;
    const char* problemJson;
    const char* lineEnd;
  } cases[] = {
      {0, "", "", "\"vblank_wait\": null", "\"problem\": null", "eye swaps unknown"},
      {3, "DwmFlush", "lost \"device\"\n", "\"vblank_wait\": \"DwmFlush\"",
       "\"problem\": \"lost \\\"device\\\"\\u000a\"", "eye swaps unknown, 3 not shown"},
  };
  for (const auto& c : cases) {
    FlipAnalysis a;
    a.frequency = kFrequency;
    a.nominalInterval = kFrequency / 61;
    a.wait = c.wait;
    a.problem = c.problem;
    for (int i = 0; i < 10; ++i) {
      FlipSample f;
      f.handed = 1000 + i * kPeriod;
      f.returned = f.handed + 10;
      f.shown = i >= c.notShown;
      addFlip(a, f);
    }
    const FlipReport r = summariseFlips(a, -1);
    EXPECT_EQ(r.flips, 10u);
    const std::string json = flipReportJson(r, "");
    EXPECT_NE(json.find("\"not_shown\": " + std::to_string(c.notShown) + ","), std::string::npos) << json;
    EXPECT_NE(json.find(c.waitJson), std::string::npos) << json;
    EXPECT_NE(json.find(c.problemJson), std::string::npos) << json;
    const std::string line = flipSummaryLine(r);
    EXPECT_EQ(line.substr(line.size() - std::string(c.lineEnd).size()), c.lineEnd) << line;
    if (*c.wait) {
      EXPECT_NE(line.find(std::string("return times after ") + c.wait), std::string::npos) << line;
    }
  }
}

TEST(FlipAnalysis, QuantilesStayWithinTheirBucket) {
  IntervalHistogram h;
  EXPECT_EQ(intervalQuantile(h, 0.5), 0);
  for (std::int64_t v : {3, 255, 256, 1000, 16393, 16394, 1000000007}) {
    IntervalHistogram one;
    addInterval(one, v);
    addInterval(one, v + v / 300);  // same bucket or the next
    const std::int64_t q = intervalQuantile(one, 0.0);
    EXPECT_GE(q, v);
    EXPECT_LE(q, v + v / 256 + 1) << v;
  }
}

TEST(FlipAnalysis, SummaryLineNamesCadenceLateAndSwaps) {
  FlipAnalysis a = analysed({joined(steady(3, 1), steady(7318, 1, 4))});
  a.refreshPeriod = kFrequency / 59.94;
  const FlipReport r = summariseFlips(a, -1);
  EXPECT_EQ(flipSummaryLine(r), "Not clean: 59.94 Hz display (measured by the display's refresh counter), 1 refresh "
                                "per half-frame: each half-frame on a refresh of its own; 1 late flip, 1 eye swap. "
                                "Details: flips 7321 in 122.0 s at 59.94 Hz (refresh counter): cadence 1, late 1, eye swaps 1");
  const std::string json = flipReportJson(r, "[[0.0, 0, 0]]");
  EXPECT_NE(json.find("\"late\": {\"count\": 1, \"refreshes\": 1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"events\": [{\"flip\": 3, \"time_s\": 0.066668, \"refreshes\": 1}]"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"recent_flips\": [[0.0, 0, 0]]"), std::string::npos);
}

// Presentation feedback: a discarded half-frame never reached the screen,
// so the one before it stayed on; the next shown half-frame is late by the
// refreshes it missed, and swaps the eyes only when an odd count was lost.
TEST(FlipAnalysis, DiscardedHalfFramesCountAgainstTheDisplay) {
  struct FeedbackCase {
    const char* name;
    std::vector<std::int64_t> refreshes;  // -1: discarded
    bool counter;                         // presented with a trusted counter
    std::uint64_t presented, discarded;
    std::uint64_t late, lateRefreshes, swaps;
    std::vector<std::uint64_t> lateFlips;
    std::size_t pausedFlip = 0;  // the flip whose interval spans a menu pause; 0 none
    std::uint64_t pauses = 0;
  };
  const FeedbackCase cases[] = {
      {"all presented", steady(12, 1), true, 12, 0, 0, 0, 0, {}},
      // Flip 5 lost, flip 6 on time: the even half-frame of flip 4 stayed two refreshes.
      {"one discarded", {0, 1, 2, 3, 4, -1, 6, 7, 8, 9, 10, 11}, true, 11, 1, 1, 1, 0, {6}},
      // Flip 5 lost and flip 6 a refresh later than it would have been.
      {"discarded then late", {0, 1, 2, 3, 4, -1, 7, 8, 9, 10, 11, 12}, true, 11, 1, 1, 2, 1, {6}},
      {"two in a row discarded", {0, 1, 2, 3, -1, -1, 6, 7, 8, 9}, true, 8, 2, 1, 2, 0, {6}},
      // A compositor without a vertical blank: shown and lost are counted,
      // lateness is left to return times.
      {"no counter", {0, 1, 2, -1, 4, 5, 6}, false, 6, 1, 0, 0, 0, {}},
      // A pause that ends on a discarded flip ends on the next one shown:
      // counted once, and the step over it is no late flip.
      {"pause ending on a discarded flip", {0, 1, 2, 3, -1, 9, 10, 11, 12}, true, 8, 1, 0, 0, 0, {}, 4, 1},
      {"pause ending on a shown flip", {0, 1, 2, 3, 8, 9, 10, 11}, true, 8, 0, 0, 0, 0, {}, 4, 1},
      // Once it has ended, flips are judged again: flip 9 a refresh late
      // swaps the eyes.
      {"late flip after a pause that ended on a discarded flip",
       {0, 1, 2, 3, -1, 9, 10, 11, 12, 14, 15, 16, 17}, true, 12, 1, 1, 1, 1, {9}, 4, 1},
  };
  for (const FeedbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlipAnalysis a;
    a.frequency = kFrequency;
    a.nominalInterval = kFrequency / 60 + 1;
    a.refreshPeriod = kPeriod;
    a.periodSource = RefreshSource::Counter;
    for (std::size_t i = 0; i < c.refreshes.size(); ++i) {
      const std::int64_t at = 1000000 + static_cast<std::int64_t>(i) * kPeriod;
      FlipSample f;
      f.handed = at - 3000;
      f.returned = at + 40;
      f.parity = i % 2 ? HalfFrame::Odd : HalfFrame::Even;
      f.outcome = c.refreshes[i] < 0 ? FlipOutcome::Discarded : FlipOutcome::Presented;
      f.hasRefresh = c.counter && c.refreshes[i] >= 0;
      f.refresh = 900 + static_cast<std::uint64_t>(std::max<std::int64_t>(c.refreshes[i], 0));
      f.refreshTime = 1000000 + c.refreshes[i] * kPeriod;
      if (c.pausedFlip != 0 && i == c.pausedFlip) f.pause = PauseMenu;
      EXPECT_EQ(addFlip(a, f) < 0, !f.hasRefresh) << "flip " << i;
    }
    FlipReport r = summariseFlips(a, -1);
    EXPECT_EQ(r.flips, c.refreshes.size());
    EXPECT_EQ(r.halfFrames, c.refreshes.size());
    EXPECT_EQ(r.presented, c.presented);
    EXPECT_EQ(r.discarded, c.discarded);
    EXPECT_EQ(r.fromCounter, c.counter);
    EXPECT_EQ(r.late, c.late);
    EXPECT_EQ(flipsOf(r.lateEvents), c.lateFlips);
    EXPECT_EQ(r.pauses, c.pauses);
    if (c.counter) {
      EXPECT_EQ(r.cadence, 1);
      EXPECT_EQ(r.lateRefreshes, c.lateRefreshes);
      EXPECT_EQ(r.swaps, c.swaps);
    }
    r.feedbackSource = "presentation feedback";
    const std::string counts = "presented " + std::to_string(c.presented) + ", discarded " + std::to_string(c.discarded);
    EXPECT_NE(flipSummaryLine(r).find("; presentation feedback: " + counts), std::string::npos) << flipSummaryLine(r);
    EXPECT_NE(flipReportJson(r, "[]").find("\"feedback\": {\"source\": \"presentation feedback\", \"presented\": " +
                                           std::to_string(c.presented) + ", \"discarded\": " +
                                           std::to_string(c.discarded) + "}"),
              std::string::npos);
  }
}

// A menu held open while the effect goes on flipping (Qt's loop keeps
// running under it) makes every flip under it come after a paused
// interval: a run of them is one pause, as long as the run, of every kind
// it spanned; a flip after an unpaused interval ends it.
TEST(FlipAnalysis, ConsecutivePausedIntervalsAreOnePause) {
  struct PauseCase {
    const char* name;
    std::vector<std::uint8_t> pauses;  // per flip: the kinds its interval spans
    std::uint64_t count;
    std::vector<std::uint64_t> eventFlips;
    std::vector<std::int64_t> eventIntervals;  // each pause's length in intervals
    std::array<std::uint64_t, kPauseKinds> byKind;
  };
  const std::uint8_t M = PauseMenu, D = PauseDialog;
  const PauseCase cases[] = {
      {"one paused interval", {0, 0, 0, M, 0, 0}, 1, {3}, {1}, {1, 0, 0, 0}},
      {"menu held over five flips", {0, 0, M, M, M, M, M, 0, 0}, 1, {2}, {5}, {1, 0, 0, 0}},
      {"two menus apart", {0, M, M, 0, 0, M, M, M, 0}, 2, {1, 5}, {2, 3}, {2, 0, 0, 0}},
      // A dialog opened from the menu: one pause of both kinds.
      {"menu then dialog", {0, 0, M, M, D, D, 0}, 1, {2}, {4}, {1, 1, 0, 0}},
      {"paused to the end", {0, 0, M, M, M}, 1, {2}, {3}, {1, 0, 0, 0}},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlipAnalysis a;
    a.frequency = kFrequency;
    a.nominalInterval = kPeriod;
    for (std::size_t i = 0; i < c.pauses.size(); ++i) {
      const std::int64_t at = 1000000 + static_cast<std::int64_t>(i) * kPeriod;
      FlipSample f;
      f.handed = at - 3000;
      f.returned = at;
      f.parity = i % 2 ? HalfFrame::Odd : HalfFrame::Even;
      f.pause = c.pauses[i];
      addFlip(a, f);
    }
    const FlipReport r = summariseFlips(a, -1);
    EXPECT_EQ(r.pauses, c.count);
    EXPECT_EQ(flipsOf(r.pauseEvents), c.eventFlips);
    std::vector<std::int64_t> intervals;
    for (const FlipEvent& e : r.pauseEvents) intervals.push_back(e.size / kPeriod);
    EXPECT_EQ(intervals, c.eventIntervals);
    EXPECT_EQ(r.pausesByKind, c.byKind);
    std::int64_t paused = 0;
    for (std::int64_t n : c.eventIntervals) paused += n;
    EXPECT_NEAR(r.pausedSeconds, static_cast<double>(paused * kPeriod) / kFrequency, 1e-9);
    EXPECT_NE(flipSummaryLine(r).find("; pauses " + std::to_string(c.count) + " ("), std::string::npos)
        << flipSummaryLine(r);
  }
}

TEST(FlipAnalysis, PixelMappingInReportAndSummary) {
  const std::pair<PixelMapping, const char*> cases[] = {
      {PixelMapping::NotSaid, nullptr}, {PixelMapping::Exact, "exact"},
      {PixelMapping::Scaled, "scaled"}, {PixelMapping::Unknown, "unknown"}};
  for (const auto& [mapping, name] : cases) {
    FlipReport r = summariseFlips(analysed({steady(6, 1)}), -1);
    r.pixelMapping = mapping;
    const std::string line = flipSummaryLine(r), json = flipReportJson(r, "[]");
    if (name) {
      EXPECT_EQ(line.substr(line.size() - 9 - std::string(name).size()), std::string("; pixels ") + name) << line;
      EXPECT_NE(json.find(std::string("\"pixel_mapping\": \"") + name + "\""), std::string::npos) << json;
    } else {
      EXPECT_EQ(line.find("pixels"), std::string::npos) << line;
      EXPECT_NE(json.find("\"pixel_mapping\": null"), std::string::npos) << json;
    }
    EXPECT_NE(json.find("\"feedback\": null"), std::string::npos);
  }
}

TEST(FlipAnalysis, EventListsAreBoundedButCountsAreNot) {
  // A late flip every fourth half-frame, over and over.
  std::vector<std::int64_t> refreshes;
  std::int64_t r = 0;
  for (int i = 0; i < 4000; ++i) refreshes.push_back(r += i % 4 == 3 ? 2 : 1);
  const FlipReport report = summariseFlips(analysed({refreshes}), -1);
  EXPECT_EQ(report.late, 1000u);
  EXPECT_EQ(report.lateEvents.size(), kMaxEvents);
  EXPECT_EQ(report.lateOmitted, 1000u - kMaxEvents);
}

// ---- the recorder behind flipScreen ---------------------------------------

class FlipRecorderTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::filesystem::remove(path_);
    fakeTime = 0;
  }
  void TearDown() override {
    finishFlipReport();
    std::filesystem::remove(path_);
    CoreTest::TearDown();
  }
  void useDisplay(std::int64_t refreshTicks) {
    headless::Config config;
    config.refreshTicks = refreshTicks;
    headless::reset(config);
    openScreen(8, 8);
    fakeTime = 0;
  }
  void start() {
    std::string reason;
    ASSERT_TRUE(startFlipReport(path_, reason)) << reason;
  }
  void halfFrames(int count) {
    for (int i = 0; i < count; ++i) {
      noteHalfFrame(i % 2);
      flipScreen(1);
    }
  }
  std::string finish() {
    testsupport::FinishedReport report = testsupport::finishAndReadFlipReport(path_);
    line_ = std::move(report.line);
    return std::move(report.text);
  }
  static bool has(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

  // One file per test: ctest runs the tests of this suite in parallel
  // processes, and a death test's child must find the same name.
  std::string path_ = (std::filesystem::temp_directory_path() /
                       (std::string("s3d_flip_report_") +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + ".json"))
                          .string();
  std::string line_;
};

TEST_F(FlipRecorderTest, SimulatedDisplayWithStalls) {
  useDisplay(16667);
  start();
  flipScreen(1);  // a presented picture: no half-frame
  halfFrames(40);
  headless::stallDisplay(1);  // odd: the eyes swap
  halfFrames(40);
  headless::stallDisplay(2);  // even: late, but the eyes stay as they were
  halfFrames(40);
  const std::string json = finish();
  EXPECT_EQ(line_, "Not clean: 60 Hz display (simulated display), 1 refresh per half-frame: each half-frame on a "
                   "refresh of its own; 2 late flips, 1 eye swap. Details: flips 121 in 2.1 s at 60.00 Hz (simulated "
                   "display): cadence 1, late 2, eye swaps 1\n");
  EXPECT_TRUE(has(json, "\"flips\": 121,")) << json;
  EXPECT_TRUE(has(json, "\"half_frames\": 120,"));
  EXPECT_TRUE(has(json, "\"timing_source\": \"refresh counter\""));
  EXPECT_TRUE(has(json, "\"source\": \"simulated display\""));
  EXPECT_TRUE(has(json, "\"late\": {\"count\": 2, \"refreshes\": 3"));
  EXPECT_TRUE(has(json, "{\"flip\": 41, \"time_s\": 0.6833")) << json;
  EXPECT_TRUE(has(json, "{\"flip\": 81, \"time_s\": 1.3666")) << json;
  EXPECT_TRUE(has(json, "\"in_start_phase_at_end\": false"));
  // Every flip in the recent list: the present has no parity, the first
  // half-frame lands on the refresh after it.
  EXPECT_TRUE(has(json, ", null, 0],\n    [0.01666"));
  EXPECT_TRUE(has(json, ", 0, 1],\n    [0.0333"));
  EXPECT_TRUE(has(json, ", 1, 2],\n"));
}

TEST_F(FlipRecorderTest, StatisticsMayArriveSomeFlipsLate) {
  start();
  halfFrames(20);
  // As a swap chain reports: each present's refresh, after the fact; the
  // first four have left the window of pending flips and are dropped.
  for (std::uint64_t n = 1; n <= 20; ++n) noteDisplayStatistics({n, 300 + n * 2, 0});
  const std::string json = finish();
  EXPECT_TRUE(has(json, "\"flips_with_counter\": 16,")) << json;
  EXPECT_TRUE(has(json, "\"cadence\": 2,"));
  EXPECT_TRUE(has(json, "\"late\": {\"count\": 0,"));
}

// As the Wayland window system hands them in: feedback for some flips, the
// presented ones without a trusted counter, and the worst mapping of the
// windows opened.
TEST_F(FlipRecorderTest, PresentationFeedbackAndPixelMapping) {
  notePixelMapping(PixelMapping::Exact);
  start();
  noteFeedbackSource("presentation feedback");
  for (int i = 0; i < 20; ++i) {
    noteHalfFrame(i % 2);
    flipScreen(1);
    if (i % 7 != 3) continue;
    noteDisplayStatistics({static_cast<std::uint64_t>(i + 1), 0, 0, FlipOutcome::Discarded});
  }
  for (std::uint64_t n = 5; n <= 20; ++n)
    if (n % 7 != 4) noteDisplayStatistics({n, 0, 0, FlipOutcome::Presented});
  notePixelMapping(PixelMapping::Scaled);
  notePixelMapping(PixelMapping::Unknown);
  const std::string json = finish();
  // Flips 4, 11 and 18 discarded; of the rest, 5..20 said shown (1..3 left the window).
  EXPECT_TRUE(has(json, "\"feedback\": {\"source\": \"presentation feedback\", \"presented\": 14, \"discarded\": 3}"))
      << json;
  EXPECT_TRUE(has(json, "\"pixel_mapping\": \"scaled\""));
  EXPECT_TRUE(has(line_, "; presentation feedback: presented 14, discarded 3; pixels scaled\n")) << line_;
  EXPECT_TRUE(has(json, "\"timing_source\": \"return times\""));
}

TEST_F(FlipRecorderTest, WithoutARefreshTheReportSaysItEstimates) {
  start();
  halfFrames(30);
  const std::string json = finish();
  EXPECT_NE(line_.find(" Details: flips 30 in 0.5 s at 61.00 Hz (estimated): estimated from return times, late 0"),
            std::string::npos)
      << line_;
  EXPECT_TRUE(has(json, "\"timing_source\": \"return times\""));
  EXPECT_TRUE(has(json, "\"estimated\": true"));
}

TEST_F(FlipRecorderTest, FatalErrorStillWritesTheReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string reason;
        if (!startFlipReport(path_, reason)) std::_Exit(97);
        halfFrames(3);
        fatalError("Can not open source screen");
      },
      ::testing::ExitedWithCode(1), "flips 3 in ");
  const std::string json = testsupport::fileText(path_);
  EXPECT_TRUE(has(json, "\"flips\": 3,")) << json;
}

TEST_F(FlipRecorderTest, NothingWithoutTheOption) {
  halfFrames(4);
  EXPECT_EQ(testsupport::finishFlipReportLine(), "");
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_FALSE(flipRecording());
  EXPECT_EQ(currentFlipNumber(), 0u);
}

TEST_F(FlipRecorderTest, RefusesAPathThatCannotBeWritten) {
  std::string reason;
  EXPECT_FALSE(startFlipReport("/nonexistent-folder/report.json", reason));
  EXPECT_EQ(reason, "cannot write /nonexistent-folder/report.json");
  EXPECT_FALSE(flipRecording());
}

}  // namespace
