// Qt window system: presentation feedback's answers as the protocol gives
// them, and whether its refresh counter is trusted (see present_feedback.h).
// As with a GLX counter, only a counter
// seen to move counts; and only a presentation the compositor synchronised
// to the vertical blank has landed on a refresh at all.
#include "platform/qt/present_feedback.h"

using namespace s3d;

FeedbackAnswer presentedAnswer(std::uint64_t flip, const PresentedWords& words, const FeedbackClock& clock) {
  FeedbackAnswer a;
  a.flip = flip;
  if (clock.monotonic && clock.frequency > 0) {
    const double seconds =
        static_cast<double>((std::uint64_t{words.secondsHigh} << 32) | words.secondsLow) + words.nanoseconds / 1e9;
    const auto ticks = static_cast<std::int64_t>(seconds * static_cast<double>(clock.frequency));
    const std::int64_t off = ticks - clock.now;
    if (off > -clock.frequency && off < clock.frequency) a.ticks = ticks;
  }
  a.sequence = (std::uint64_t{words.sequenceHigh} << 32) | words.sequenceLow;
  a.refreshNs = words.refreshNs;
  a.flags = words.flags;
  return a;
}

FeedbackAnswer discardedAnswer(std::uint64_t flip) {
  FeedbackAnswer a;
  a.flip = flip;
  a.discarded = true;
  return a;
}

DisplayStatistics judgeFeedback(FeedbackWatch& w, const FeedbackAnswer& a, double* periodSeconds,
                                bool* fromCounter) {
  *periodSeconds = 0;
  *fromCounter = false;
  DisplayStatistics s;
  s.presentCount = a.flip;
  if (a.discarded) {
    s.outcome = FlipOutcome::Discarded;
    return s;
  }
  s.outcome = FlipOutcome::Presented;
  *periodSeconds = a.refreshNs / 1e9;
  if (!(a.flags & kFeedbackVsync)) return s;
  if (!w.haveFirst) {
    w.haveFirst = true;
    w.firstSequence = a.sequence;
  }
  if (!w.trusted && a.sequence == w.firstSequence) return s;
  w.trusted = true;
  *fromCounter = true;
  s.refreshCount = a.sequence + 1;  // 0 would mean no refresh
  s.counterTime = a.ticks;
  return s;
}
