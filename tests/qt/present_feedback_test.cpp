// When presentation feedback's refresh counter is trusted: only for
// presentations synchronised to the vertical blank, once the counter has
// moved; a headless compositor's answers (no flags, counter 0) give shown
// and lost flips but no refresh, and a discarded flip is said to be lost.
#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/present_feedback.h"

using namespace s3d;

namespace {

// One answer as the protocol's callbacks get it: presented with the counter
// in two words and the flags, or discarded.
struct Answer {
  std::uint64_t sequence;  // the low word, or both words when sequenceHigh is set
  std::uint32_t flags;
  bool discarded = false;
  std::uint32_t sequenceHigh = 0;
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
      // A discarded answer is lost, whatever came before, and gives no refresh.
      {"discarded answer", {{0, 0, true}}, {0}, {kLost}},
      {"discarded after a trusted counter", {{60, kReal}, {61, kReal}, {0, 0, true}}, {0, 62, 0},
       {kShown, kShown, kLost}},
      // The counter's high word is the upper half: 2^32 + 2 after 2^32 + 1.
      {"counter in two words", {{1, kReal, false, 1}, {2, kReal, false, 1}}, {0, (std::uint64_t{1} << 32) + 3},
       {kShown, kShown}},
  };
  for (const FeedbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackWatch w;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      const Answer& given = c.answers[i];
      PresentedWords words;
      words.secondsLow = 1000;
      words.nanoseconds = static_cast<std::uint32_t>(i) * 1000;
      words.refreshNs = 16666667;
      words.sequenceHigh = given.sequenceHigh;
      words.sequenceLow = static_cast<std::uint32_t>(given.sequence);
      words.flags = given.flags;
      const FeedbackClock clock{true, 1000000, 1000000000};
      const FeedbackAnswer a = given.discarded ? discardedAnswer(10 + i) : presentedAnswer(10 + i, words, clock);
      ASSERT_EQ(a.flip, 10 + i);
      ASSERT_EQ(a.discarded, given.discarded);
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

// The presentation time in the core's clock ticks, from the seconds' two
// words and the nanoseconds: only on the monotonic clock, and only within
// a second of now.
TEST(PresentFeedback, PresentedTimeFromTheProtocolsWords) {
  constexpr std::int64_t kMicro = 1000000;
  constexpr std::int64_t kHighSeconds = (std::int64_t{1} << 32) + 5;  // high word 1, low word 5
  struct Case {
    const char* name;
    bool monotonic;
    std::uint32_t secondsHigh, secondsLow, nanoseconds;
    std::int64_t now;
    std::int64_t ticks;  // 0: not believed
  };
  const Case cases[] = {
      {"monotonic", true, 0, 100, 250000000, 100 * kMicro, 100 * kMicro + 250000},
      {"another clock", false, 0, 100, 250000000, 100 * kMicro, 0},
      {"two seconds off", true, 0, 102, 0, 100 * kMicro, 0},
      {"seconds in two words", true, 1, 5, 0, kHighSeconds * kMicro, kHighSeconds * kMicro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresentedWords words;
    words.secondsHigh = c.secondsHigh;
    words.secondsLow = c.secondsLow;
    words.nanoseconds = c.nanoseconds;
    const FeedbackAnswer a = presentedAnswer(3, words, FeedbackClock{c.monotonic, kMicro, c.now});
    EXPECT_EQ(a.ticks, c.ticks);
    EXPECT_FALSE(a.discarded);
  }
}

}  // namespace
