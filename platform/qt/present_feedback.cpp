// Qt window system: whether presentation feedback's refresh counter is
// trusted (see present_feedback.h). As with a GLX counter, only a counter
// seen to move counts; and only a presentation the compositor synchronised
// to the vertical blank has landed on a refresh at all.
#include "platform/qt/present_feedback.h"

using namespace s3d;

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
