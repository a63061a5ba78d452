// Qt window system on Wayland: the compositor's presentation feedback as the
// flip report's timing source (platform/flip_timing.h). Before each flip's
// commit the window's surface is asked for feedback; the answers arrive on
// an event queue of our own, so Qt's queue is never dispatched by us.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/flip_timing.h"


class QWindow;

// Asks feedback for the surface's next commit, for the flip being presented
// now. Does nothing unless a report is recorded on Wayland with a
// compositor that offers the protocol.
void qtAskPresentFeedback(QWindow* window);
// Hands the answers that have arrived to the flip recorder; with `finish`
// waits (a quarter of a second at most) for those still owed.
void qtCollectPresentFeedback(bool finish);

// The outputs as our own connection sees them.
struct WaylandOutput {
  std::string name;
  int scale = 0, modeWidth = 0, modeHeight = 0;
};
std::vector<WaylandOutput> qtWaylandOutputs();

// Deciding whether the compositor's refresh counter can be trusted, apart
// from Wayland so it can be tested. One answer per flip.
struct FeedbackAnswer {
  std::uint64_t flip = 0;     // currentFlipNumber() when it was asked
  bool discarded = false;
  std::int64_t ticks = 0;     // presentation time in clock ticks; 0 unknown
  std::uint64_t sequence = 0;  // the output's refresh counter
  std::uint32_t refreshNs = 0;  // the output's refresh period; 0 unknown
  std::uint32_t flags = 0;     // kFeedback* below
};
constexpr std::uint32_t kFeedbackVsync = 0x1, kFeedbackHwClock = 0x2, kFeedbackHwCompletion = 0x4;

// What the protocol's two answers carry, made into a FeedbackAnswer here
// rather than in the Wayland callbacks, so tests can feed them words.
// `presented`: the time as seconds in two 32-bit words and nanoseconds,
// the refresh period in nanoseconds (0 unknown), the refresh counter in
// two 32-bit words, the kFeedback* flags.
struct PresentedWords {
  std::uint32_t secondsHigh = 0, secondsLow = 0, nanoseconds = 0, refreshNs = 0;
  std::uint32_t sequenceHigh = 0, sequenceLow = 0, flags = 0;
};
// The clock the answer's time is read against: the presentation clock is
// the core's only when it is the monotonic one; a time more than a second
// from `now` is not believed.
struct FeedbackClock {
  bool monotonic = false;
  std::int64_t frequency = 1;  // ticks per second
  std::int64_t now = 0;        // ticks
};
FeedbackAnswer presentedAnswer(std::uint64_t flip, const PresentedWords& words, const FeedbackClock& clock);
FeedbackAnswer discardedAnswer(std::uint64_t flip);
// The counter is trusted once a presentation synchronised to the vertical
// blank carries a counter that has moved since the first one; a
// presentation without the vsync flag never carries a refresh (software
// timing, as on a headless compositor). *periodSeconds gets the refresh
// period the answer gives, 0 when none; *fromCounter whether it comes with
// a trusted counter.
struct FeedbackWatch {
  bool haveFirst = false, trusted = false;
  std::uint64_t firstSequence = 0;
};
s3d::DisplayStatistics judgeFeedback(FeedbackWatch& w, const FeedbackAnswer& a, double* periodSeconds,
                                bool* fromCounter);
