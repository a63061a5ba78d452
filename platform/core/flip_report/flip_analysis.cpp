// The flip analysis: refresh indices, cadence, late flips, phase slips,
// interval figures, and the report they come to. Writing it out is
// flip_json.cpp's (JSON, the summary line) and flip_page.cpp's (the page).
#include "platform/core/flip_report/flip_analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

using namespace s3d;

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

void keep(std::vector<FlipEvent>& events, std::uint64_t& seen, const FlipEvent& e) {
  ++seen;
  if (events.size() < kMaxEvents) events.push_back(e);
}

int bucketOf(std::int64_t v) {
  constexpr int kSub = IntervalHistogram::kSub;
  if (v < kSub) return static_cast<int>(v);
  const int shift = std::bit_width(static_cast<std::uint64_t>(v)) - 9;  // v >> shift in [256, 512)
  return kSub + shift * kSub + static_cast<int>((v >> shift) - kSub);
}

// Refresh steps the time between two flips allows, from the refresh times
// where both are known, else from the hand-over times.
std::int64_t expectedSteps(const FlipAnalysis& a, const FlipSample& f) {
  const bool both = f.refreshTime != 0 && a.lastRawTime != 0;
  const std::int64_t dt = both ? f.refreshTime - a.lastRawTime : f.handed - a.lastRawHanded;
  return std::llround(static_cast<double>(dt) / a.refreshPeriod);
}

std::int64_t refreshIndex(FlipAnalysis& a, const FlipSample& f) {
  if (!f.hasRefresh) return -1;
  std::int64_t index = 0;
  if (a.haveCounter) {
    // The difference as a signed count: a counter that wrapped or was reset
    // gives a negative or huge step, which the elapsed time cannot explain.
    const auto delta = static_cast<std::int64_t>(f.refresh - a.lastRaw);
    std::int64_t step = delta;
    if (a.refreshPeriod > 0) {
      const std::int64_t expected = std::max<std::int64_t>(0, expectedSteps(a, f));
      if (delta < 0 || std::llabs(delta - expected) > 2 + expected / 8) {
        step = expected;
        ++a.discontinuities;
      }
    } else if (delta < 0 || delta > (std::int64_t{1} << 20)) {
      step = 1;
      ++a.discontinuities;
    }
    index = a.lastRawIndex + step;
  }
  a.haveCounter = true;
  a.lastRaw = f.refresh;
  a.lastRawTime = f.refreshTime;
  a.lastRawHanded = f.handed;
  a.lastRawIndex = index;
  ++a.withCounter;
  return index;
}

void followCadences(FlipAnalysis& a, const FlipSample& f, std::int64_t index, std::int64_t time) {
  // A step is judged only between two half-frames that follow each other
  // with no pause of the program's own between them.
  const bool stepKnown =
      a.havePrevious && a.previous.parity != HalfFrame::None && a.previousIndex >= 0 && f.pause == 0;
  const std::int64_t step = stepKnown ? index - a.previousIndex : 0;
  if (stepKnown) ++a.steps[static_cast<std::size_t>(std::clamp<std::int64_t>(step, 0, 16))];
  a.lastStep = step;
  for (int c = 1; c <= kMaxCadence; ++c) {
    CadenceTrack& t = a.tracks[c - 1];
    if (stepKnown && step > c) {
      ++t.late;
      t.lateRefreshes += static_cast<std::uint64_t>(step - c);
      keep(t.lateEvents, t.lateSeen, {a.flips, time, step - c});
      a.lastLate |= static_cast<std::uint8_t>(1u << (c - 1));
    } else if (stepKnown && step < c) {
      ++t.early;
    }
    if (!t.haveBase) {
      if (!stepKnown || step != c) continue;
      t.haveBase = true;
      t.baseIndex = index;
      t.baseParity = f.parity;
    }
    // In phase: the refreshes since the start, modulo two half-frames,
    // put this half-frame where its parity belongs.
    const bool out = floorMod(index - t.baseIndex, 2 * c) != (f.parity != t.baseParity ? c : 0);
    if (out != t.outOfPhase) {
      t.outOfPhase = out;
      ++t.swaps;
      keep(t.swapEvents, t.swapsSeen, {a.flips, time, out ? 1 : 0});
      a.lastSwap |= static_cast<std::uint8_t>(1u << (c - 1));
    }
  }
}

// What the pacing aims at: the rate's wait, or at the display's rate one
// refresh, once the refresh period is known; 0 while nothing is known.
std::int64_t nominalInterval(const FlipAnalysis& a) {
  if (a.nominalInterval > 0) return a.nominalInterval;
  return static_cast<std::int64_t>(std::llround(a.refreshPeriod));
}

// One paused interval: a new pause, or, right after another paused
// interval, the same pause going on (longer, perhaps of more kinds).
void notePausedInterval(FlipAnalysis& a, std::uint8_t kinds, std::int64_t interval, std::int64_t time) {
  a.pausedTicks += interval;
  const bool goesOn = a.inPause;
  const std::uint8_t added = goesOn ? static_cast<std::uint8_t>(kinds & ~a.pauseKinds) : kinds;
  for (int b = 0; b < kPauseKinds; ++b)
    if (added & (1u << b)) ++a.pausesByKind[static_cast<std::size_t>(b)];
  a.pauseKinds = goesOn ? static_cast<std::uint8_t>(a.pauseKinds | kinds) : kinds;
  a.inPause = true;
  if (!goesOn) {
    keep(a.pauseEvents, a.pausesSeen, FlipEvent{a.flips, time, interval, kinds});
    a.pauses = a.pausesSeen;
  } else if (a.pausesSeen == a.pauseEvents.size() && !a.pauseEvents.empty()) {
    a.pauseEvents.back().size += interval;
    a.pauseEvents.back().kinds = a.pauseKinds;
  }
}

// A flip of the start-up: kept in the counts and the refresh indices, its
// lateness by time noted apart, nothing judged.
std::int64_t addStartUpFlip(FlipAnalysis& a, const FlipSample& f) {
  const bool discarded = f.outcome == FlipOutcome::Discarded;
  const std::int64_t index = discarded ? -1 : refreshIndex(a, f);
  if (discarded) ++a.discarded;
  if (f.outcome == FlipOutcome::Presented) ++a.presented;
  a.lastLate = a.lastSwap = 0;
  a.lastLateByTime = false;
  a.lastStep = a.lastLateTicks = 0;
  const std::int64_t nominal = nominalInterval(a);
  const std::int64_t interval = f.returned - a.lastReturned;
  if (a.havePrevious && f.parity != HalfFrame::None && a.previous.parity != HalfFrame::None && f.pause == 0 &&
      nominal > 0 && 2 * interval > 3 * nominal) {
    keep(a.startUpLateEvents, a.startUpLateSeen, {a.flips, f.handed - a.firstHanded, interval - nominal});
    a.startUpLate = a.startUpLateSeen;
  }
  if (f.parity != HalfFrame::None) ++a.halfFrames;
  if (!f.shown) ++a.notShown;
  ++a.startUpFlips;
  a.startUpTicks = f.returned - a.firstHanded;
  a.lastReturned = f.returned;
  a.previous = f;
  a.previousIndex = index;
  a.havePrevious = true;
  ++a.flips;
  return index;
}

}  // namespace

const char* pauseKindName(int bit) {
  static const char* const names[kPauseKinds] = {"menu", "dialog", "window drag", "no effect"};
  return bit >= 0 && bit < kPauseKinds ? names[bit] : "pause";
}

const char* refreshSourceName(RefreshSource source) {
  switch (source) {
    case RefreshSource::Counter: return "refresh counter";
    case RefreshSource::System: return "system";
    case RefreshSource::Simulated: return "simulated display";
    case RefreshSource::Estimated: return "estimated";
    case RefreshSource::Unknown: break;
  }
  return "unknown";
}

const char* pixelMappingName(PixelMapping mapping) {
  switch (mapping) {
    case PixelMapping::Exact: return "exact";
    case PixelMapping::Scaled: return "scaled";
    case PixelMapping::Unknown: return "unknown";
    case PixelMapping::NotSaid: break;
  }
  return nullptr;
}

void addInterval(IntervalHistogram& h, std::int64_t ticks) {
  ticks = std::max<std::int64_t>(ticks, 0);
  if (h.counts.empty()) {
    h.counts.assign(IntervalHistogram::kBuckets, 0);
    h.sums.assign(IntervalHistogram::kBuckets, 0);
  }
  const auto b = static_cast<std::size_t>(bucketOf(ticks));
  if (h.counts[b] == UINT32_MAX) return;  // 2^32 intervals of one size: enough
  ++h.counts[b];
  h.sums[b] += static_cast<std::uint64_t>(ticks);
  h.min = h.total == 0 ? ticks : std::min(h.min, ticks);
  h.max = h.total == 0 ? ticks : std::max(h.max, ticks);
  ++h.total;
}

std::int64_t intervalQuantile(const IntervalHistogram& h, double q) {
  if (h.total == 0) return 0;
  const auto rank = static_cast<std::uint64_t>(
      std::clamp(std::ceil(q * static_cast<double>(h.total)), 1.0, static_cast<double>(h.total)));
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < h.counts.size(); ++b) {
    seen += h.counts[b];
    if (seen >= rank) return static_cast<std::int64_t>(h.sums[b] / h.counts[b]);
  }
  return h.max;
}

std::int64_t addFlip(FlipAnalysis& a, const FlipSample& f) {
  if (a.flips == 0) a.firstHanded = f.handed;
  if (a.settleTicks > 0 && !a.settled) {
    if (a.startUpEnds == 0 && f.shown && f.outcome != FlipOutcome::Discarded) a.startUpEnds = f.returned + a.settleTicks;
    if (a.startUpEnds == 0 || f.handed < a.startUpEnds) return addStartUpFlip(a, f);
    // From here on every flip is judged, the first one against the last
    // flip of the start-up.
    a.settled = true;
  }
  const std::int64_t time = f.handed - a.firstHanded;
  if (f.outcome == FlipOutcome::Discarded) {
    ++a.discarded;
    a.lastLate = a.lastSwap = 0;
    a.lastLateByTime = false;
    a.carriedPause |= f.pause;
    if (f.parity != HalfFrame::None) ++a.halfFrames;
    if (a.flips > 0) addInterval(a.intervals, f.returned - a.lastReturned);
    a.lastReturned = f.returned;
    ++a.flips;
    return -1;
  }
  if (f.outcome == FlipOutcome::Presented) ++a.presented;
  const std::int64_t index = refreshIndex(a, f);
  a.lastLate = a.lastSwap = 0;
  a.lastLateByTime = false;
  a.lastStep = a.lastLateTicks = 0;
  // A pause that ends on a discarded flip ends on the next one shown.
  const std::uint8_t pause = f.pause | a.carriedPause;
  a.carriedPause = 0;
  if (a.havePrevious && pause != 0) {
    // The program stopped flipping (or flipped off its pace) by its own
    // choice: counted apart, and the eye phase is taken afresh after it.
    const std::int64_t interval = std::max<std::int64_t>(f.returned - a.lastReturned, 0);
    notePausedInterval(a, pause, interval, time);
    for (CadenceTrack& t : a.tracks) {
      t.haveBase = false;
      t.outOfPhase = false;
    }
  } else if (a.havePrevious) {
    a.inPause = false;
    const std::int64_t interval = f.returned - a.lastReturned;
    addInterval(a.intervals, interval);
    const std::int64_t nominal = nominalInterval(a);
    if (f.parity != HalfFrame::None && a.previous.parity != HalfFrame::None && nominal > 0 &&
        2 * interval > 3 * nominal) {
      keep(a.lateByTimeEvents, a.lateByTimeSeen, {a.flips, time, interval - nominal});
      a.lastLateByTime = true;
      a.lastLateTicks = interval - nominal;
    }
  }
  if (f.parity != HalfFrame::None) {
    ++a.halfFrames;
    if (index >= 0) {
      FlipSample shown = f;
      shown.pause = pause;
      followCadences(a, shown, index, time);
    }
  }
  a.lateByTime = a.lateByTimeSeen;
  a.lastReturned = f.returned;
  a.previous = f;
  a.previousIndex = index;
  a.havePrevious = true;
  if (!f.shown) ++a.notShown;
  ++a.flips;
  return index;
}

bool refreshTold(const FlipReport& r) {
  return r.refreshHz > 0 && r.refreshSource != RefreshSource::Estimated && r.refreshSource != RefreshSource::Unknown;
}

FlipReport summariseFlips(const FlipAnalysis& a, double cpuShare) {
  FlipReport r;
  static_cast<FlipCounts&>(r) = a;
  r.frequency = std::max<std::int64_t>(a.frequency, 1);
  r.frameRate = a.frameRate;
  r.seconds = a.flips ? static_cast<double>(a.lastReturned - a.firstHanded) / r.frequency : 0;
  r.cpuShare = cpuShare;
  r.intervalMin = a.intervals.total ? a.intervals.min : 0;
  r.intervalMedian = intervalQuantile(a.intervals, 0.5);
  r.intervalP99 = intervalQuantile(a.intervals, 0.99);
  r.intervalMax = a.intervals.total ? a.intervals.max : 0;
  r.pausesOmitted = a.pausesSeen - a.pauseEvents.size();
  r.pausedSeconds = static_cast<double>(a.pausedTicks) / r.frequency;
  r.settleSeconds = static_cast<double>(a.settleTicks) / r.frequency;

  r.refreshSource = a.periodSource;
  if (a.refreshPeriod > 0) {
    r.refreshHz = static_cast<double>(r.frequency) / a.refreshPeriod;
  } else if (r.intervalMedian > 0) {
    r.refreshHz = static_cast<double>(r.frequency) / static_cast<double>(r.intervalMedian);
    r.refreshSource = RefreshSource::Estimated;
  }

  std::uint64_t stepCount = 0;
  for (std::uint64_t n : a.steps) stepCount += n;
  r.fromCounter = stepCount > 0;
  if (r.fromCounter) {
    // The median step, lower middle for an even count.
    std::uint64_t seen = 0;
    const std::uint64_t rank = (stepCount + 1) / 2;
    for (std::size_t s = 0; s < a.steps.size(); ++s) {
      seen += a.steps[s];
      if (seen >= rank) {
        r.cadence = static_cast<int>(s);
        break;
      }
    }
    if (r.cadence >= 1 && r.cadence <= kMaxCadence) {
      const CadenceTrack& t = a.tracks[static_cast<std::size_t>(r.cadence - 1)];
      static_cast<CadenceFindings&>(r) = t;
      r.outOfPhaseAtEnd = t.outOfPhase;
      r.lateOmitted = t.lateSeen - t.lateEvents.size();
      r.swapsOmitted = t.swapsSeen - t.swapEvents.size();
    } else {
      r.cadence = 0;  // nothing to judge against
    }
  } else {
    r.late = a.lateByTime;
    r.lateEvents = a.lateByTimeEvents;
    r.lateOmitted = a.lateByTimeSeen - a.lateByTimeEvents.size();
    r.lateThreshold = (3 * nominalInterval(a)) / 2;
  }
  return r;
}

