// When presentation feedback's refresh counter is trusted: only for
// presentations synchronised to the vertical blank, once the counter has
// moved; a headless compositor's answers (no flags, counter 0) give shown
// and lost flips but no refresh, and a discarded flip is said to be lost.
#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/present_feedback.h"

using namespace s3d;

namespace {

struct Answer {
  std::uint64_t sequence;
  std::uint32_t flags;
  bool discarded = false;
};

struct FeedbackCase {
  const char* name;
  std::vector<Answer> answers;
  std::vector<std::uint64_t> refreshCounts;  // per answer; 0 none
  std::vector<FlipOutcome> outcomes;
};

constexpr std::uint32_t kReal = kFeedbackVsync | kFeedbackHwClock | kFeedbackHwCompletion;
constexpr auto kShown = FlipOutcome::Presented, kLost = FlipOutcome::Discarded;

TEST(PresentFeedback, CounterTrustedOnlyWhereFlagsAndCounterSayItMoves) {
  const FeedbackCase cases[] = {
      {"headless compositor", {{0, 0}, {0, 0}, {0, 0}}, {0, 0, 0}, {kShown, kShown, kShown}},
      {"real display", {{500, kReal}, {501, kReal}, {502, kReal}, {504, kReal}}, {0, 502, 503, 505},
       {kShown, kShown, kShown, kShown}},
      {"vsync, counter standing still", {{7, kFeedbackVsync}, {7, kFeedbackVsync}, {7, kFeedbackVsync}}, {0, 0, 0},
       {kShown, kShown, kShown}},
      {"counter moving without vsync", {{10, kFeedbackHwClock}, {11, kFeedbackHwClock}}, {0, 0}, {kShown, kShown}},
      {"a discarded flip in between", {{40, kReal}, {41, kReal}, {0, 0, true}, {43, kReal}}, {0, 42, 0, 44},
       {kShown, kShown, kLost, kShown}},
      // Once trusted, a wrap or a reset is the analysis's to judge.
      {"trusted counter going back", {{90, kReal}, {91, kReal}, {3, kReal}}, {0, 92, 4}, {kShown, kShown, kShown}},
  };
  for (const FeedbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackWatch w;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      FeedbackAnswer a;
      a.flip = 10 + i;
      a.discarded = c.answers[i].discarded;
      a.sequence = c.answers[i].sequence;
      a.flags = c.answers[i].flags;
      a.refreshNs = 16666667;
      a.ticks = 123456 + static_cast<std::int64_t>(i);
      double period = -1;
      bool fromCounter = true;
      const DisplayStatistics s = judgeFeedback(w, a, &period, &fromCounter);
      EXPECT_EQ(s.presentCount, a.flip);
      EXPECT_EQ(s.refreshCount, c.refreshCounts[i]) << "answer " << i;
      EXPECT_EQ(s.outcome, c.outcomes[i]) << "answer " << i;
      EXPECT_EQ(fromCounter, s.refreshCount != 0);
      EXPECT_EQ(s.counterTime, s.refreshCount ? a.ticks : 0);
      EXPECT_DOUBLE_EQ(period, a.discarded ? 0 : 0.016666667);
    }
  }
}

}  // namespace
