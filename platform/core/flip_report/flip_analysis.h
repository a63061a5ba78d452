// What a sequence of flips says about the display: the refresh each flip
// landed on, the cadence, late flips, eye-phase slips and interval figures.
// Pure: the state is handed in, nothing is read from the clock or the
// system, so tests feed it made-up sequences. It works flip by flip with
// bounded memory (a few hundred kilobytes whatever the session's length):
// counts, a histogram of intervals, and the first kMaxEvents events of each
// kind; the cadence is known only at the end, so late flips and phase slips
// are followed for every cadence from 1 to kMaxCadence at once and the
// report picks the one the median step names. Collecting the flips is
// flip_record.cpp's; writing the report out, flip_json.h's and flip_page.h's.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/core/flip_report/flip_run.h"
#include "platform/flip_timing.h"


enum class HalfFrame : std::uint8_t { Even = 0, Odd = 1, None = 2 };

const char* refreshSourceName(s3d::RefreshSource source);
// "exact", "scaled", "unknown"; nullptr when not said.
const char* pixelMappingName(s3d::PixelMapping mapping);

struct FlipSample {
  std::int64_t handed = 0;    // clock ticks: handed to the display
  std::int64_t returned = 0;  // clock ticks: the present came back
  HalfFrame parity = HalfFrame::None;  // None: a flip that is no half-frame
  bool hasRefresh = false;
  std::uint64_t refresh = 0;      // the display's refresh counter where it landed
  std::int64_t refreshTime = 0;   // clock ticks when that refresh began, 0 unknown
  std::uint8_t pause = 0;  // FlipPause kinds the interval before this flip spans
  s3d::FlipOutcome outcome = s3d::FlipOutcome::NotSaid;
  bool shown = true;              // false: did not reach the display (window hidden, no device)
};

constexpr int kMaxCadence = 8;
constexpr std::size_t kMaxEvents = 64;

struct FlipEvent {
  std::uint64_t flip = 0;  // 0-based number of the flip
  std::int64_t time = 0;   // ticks since the first flip was handed
  std::int64_t size = 0;   // late: refreshes (or ticks) late; swap: 1 out of phase, 0 back; pause: ticks
  std::uint8_t kinds = 0;  // pause: its FlipPause kinds
};

constexpr int kPauseKinds = 4;  // the FlipPause bits
// The pause kind of bit b, as the report names it.
const char* pauseKindName(int bit);

// Late flips and eye-phase slips as judged against one cadence: what the
// report takes from the track of the cadence it settles on.
struct CadenceFindings {
  std::uint64_t late = 0, lateRefreshes = 0, early = 0, swaps = 0;
  std::vector<FlipEvent> lateEvents, swapEvents;  // the first kMaxEvents of each
};

// Late flips and phase slips as they look if the cadence is c.
struct CadenceTrack : CadenceFindings {
  std::uint64_t lateSeen = 0, swapsSeen = 0;
  // The phase at the start, taken at the first step of exactly c refreshes:
  // a late first flip is a late flip, not a swap for the whole session.
  bool haveBase = false;
  std::int64_t baseIndex = 0;
  HalfFrame baseParity = HalfFrame::Even;
  bool outOfPhase = false;
};

// Log-linear histogram: exact below 256 ticks, then 256 buckets per power
// of two, each with the sum of its values, so a quantile is the mean of its
// bucket: within 0.4% of a value that occurred, and exact where the bucket
// holds one value only (a steady cadence).
struct IntervalHistogram {
  static constexpr int kSub = 256;
  static constexpr int kBuckets = kSub + 56 * kSub;
  std::vector<std::uint32_t> counts;
  std::vector<std::uint64_t> sums;
  std::uint64_t total = 0;
  std::int64_t min = 0, max = 0;
};
void addInterval(IntervalHistogram& h, std::int64_t ticks);
// Nearest-rank quantile (0 <= q <= 1); 0 when empty.
std::int64_t intervalQuantile(const IntervalHistogram& h, double q);

// What the analysis counts as it goes and the report says as it stands.
struct FlipCounts {
  std::uint64_t flips = 0, halfFrames = 0, withCounter = 0, discontinuities = 0;
  // Presentation feedback: flips said shown, and said never shown. A
  // discarded flip is left out of the cadence walk, so the half-frame
  // before it stayed on longer and the step to the next one is late.
  std::uint64_t presented = 0, discarded = 0;
  std::uint64_t notShown = 0;
  // Told by the window system at any time: the wait for the vertical blank
  // it makes itself (empty: none, or the present waits), and a problem of
  // its presentation (empty: none).
  std::string wait, problem;
  // Intervals that span a pause of the program's own: not judged, not in
  // the interval figures.
  std::uint64_t pauses = 0;
  std::array<std::uint64_t, kPauseKinds> pausesByKind{};
  std::vector<FlipEvent> pauseEvents;  // the first kMaxEvents
  // Start-up: the flips until the window's first present was shown and
  // settled. Its first moments are the window system's (mapping, the first
  // exposures), not the display's: counted apart, their late flips by time
  // alone, and judged by nothing.
  std::uint64_t startUpFlips = 0, startUpLate = 0, startUpLateSeen = 0;
  std::vector<FlipEvent> startUpLateEvents;  // the first kMaxEvents; size in ticks over the pacing
  std::int64_t startUpTicks = 0;  // from the first flip's hand-over to the last start-up flip's return
};

struct FlipAnalysis : FlipCounts {
  // Set before the first flip.
  std::int64_t frequency = 1;        // clock ticks per second
  // The settle after the first flip shown, in ticks: flips handed over
  // before its end are start-up flips. 0: none (every flip is judged).
  std::int64_t settleTicks = 0;
  std::int64_t startUpEnds = 0;  // clock ticks; 0 while no flip has been shown
  bool settled = false;
  // The interval the pacing aims at, in ticks; 0 at the display's rate (the
  // refresh period stands in once known).
  std::int64_t nominalInterval = 0;
  int frameRate = 60;  // the screen's frame rate, kFrameRateDisplay (0): the display's
  // May be set or refined at any time; used for counter jumps.
  double refreshPeriod = 0;          // ticks per refresh, 0 unknown
  s3d::RefreshSource periodSource = s3d::RefreshSource::Unknown;

  std::uint8_t carriedPause = 0;  // of discarded flips, for the next one shown
  std::int64_t firstHanded = 0, lastReturned = 0;
  bool havePrevious = false;
  FlipSample previous;
  std::int64_t previousIndex = -1;  // refresh index of the previous flip, -1 none
  // The last flip that carried a counter value.
  bool haveCounter = false;
  std::uint64_t lastRaw = 0;
  std::int64_t lastRawTime = 0, lastRawHanded = 0, lastRawIndex = 0;

  std::array<std::uint64_t, 17> steps{};  // steps 0..15 refreshes, [16] longer
  std::array<CadenceTrack, kMaxCadence> tracks;  // [c - 1]
  // Without refresh information: half-frames later than 1.5 nominal intervals.
  std::uint64_t lateByTime = 0, lateByTimeSeen = 0;
  std::vector<FlipEvent> lateByTimeEvents;
  IntervalHistogram intervals;  // between consecutive flips' return times, pauses left out
  std::uint64_t pausesSeen = 0;
  std::int64_t pausedTicks = 0;
  // The flip before was shown after a paused interval too: a run of
  // paused intervals is one pause (a menu held open while flips go on),
  // of these kinds so far.
  bool inPause = false;
  std::uint8_t pauseKinds = 0;
  // What addFlip found at the flip it took last, for the recent flips:
  // bit c - 1 for cadence c.
  std::uint8_t lastLate = 0, lastSwap = 0;
  bool lastLateByTime = false;
  // And how late: the step in refreshes it judged (0 none), and without a
  // counter the ticks over the pacing interval.
  std::int64_t lastStep = 0, lastLateTicks = 0;
};

// Takes one flip; gives its refresh index (refreshes since the first flip
// with a counter value, with wraps and jumps of the counter taken out), or
// -1 when it has none.
std::int64_t addFlip(FlipAnalysis& a, const FlipSample& flip);

// The analysis judged at the end: the counts as they stand, the findings
// at the cadence the median step names (or, without a counter, the late
// flips by time), and the figures worked out from them.
struct FlipReport : FlipCounts, CadenceFindings {
  std::int64_t frequency = 1;
  int frameRate = 60;  // as the screen had it, 0 the display's
  std::string feedbackSource;  // empty: no feedback per flip
  s3d::PixelMapping pixelMapping = s3d::PixelMapping::NotSaid;
  double seconds = 0;  // first hand-over to last return
  bool fromCounter = false;  // false: estimated from return times
  double refreshHz = 0;      // 0 unknown
  s3d::RefreshSource refreshSource = s3d::RefreshSource::Unknown;
  int cadence = 0;           // 0 unknown (no counter, or out of range)
  std::uint64_t lateOmitted = 0, swapsOmitted = 0;
  bool outOfPhaseAtEnd = false;
  std::int64_t lateThreshold = 0;  // ticks, without counter only
  double settleSeconds = 0;  // the settle that ended start-up, 0 none
  std::int64_t intervalMin = 0, intervalMedian = 0, intervalP99 = 0, intervalMax = 0;
  double cpuShare = -1;  // process CPU time over wall time, -1 unknown
  std::uint64_t pausesOmitted = 0;
  double pausedSeconds = 0;
  FlipRun run;  // when, what and where: the recorder's, not the analysis's
};

// The display's refresh as the system or the display told it; an estimate
// from the flips is no word of the display's.
bool refreshTold(const FlipReport& r);

// cpuShare: the process's CPU time over the real time it ran, -1 unknown.
FlipReport summariseFlips(const FlipAnalysis& a, double cpuShare);
