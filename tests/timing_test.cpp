// The clock, frame pacing on a clock the test drives, and random numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core_support.h"
#include "platform/core/system_clock.h"

using namespace s3d;

namespace {

// A clock under the test's control: each look at it costs one tick, and a
// sleep moves it on by exactly what was asked.
struct FakeClock {
  std::int64_t t = 0;
  std::int64_t lastRead = -1;
  std::vector<std::int64_t> sleeps;
};
FakeClock fake;

void useFakeClock(std::int64_t frequency, std::int64_t start) {
  fake = FakeClock{start, -1, {}};
  setClock(Clock{[] { return fake.lastRead = fake.t++; },
                 [](std::int64_t n) {
                   fake.sleeps.push_back(n);
                   fake.t += n;
                 },
                 frequency});
}

std::int64_t slept() { return std::accumulate(fake.sleeps.begin(), fake.sleeps.end(), std::int64_t{0}); }

class TimingTest : public ::testing::Test {
 protected:
  void TearDown() override { useSystemClock(); }
};

// The wait is frequency / 61 whole ticks, and a flip ends once more than
// that has passed: the gap between the ends of two flips is one tick more.
struct PaceCase {
  std::int64_t frequency, gap;
};
const PaceCase kPaceCases[] = {{1000000, 16394}, {61000, 1001}, {1000, 17}};

TEST_F(TimingTest, FlipsAreMoreThanASixtyFirstApart) {
  for (const PaceCase& c : kPaceCases) {
    SCOPED_TRACE(c.frequency);
    useFakeClock(c.frequency, 500);
    paceFrame();  // the first after a reset does not wait
    EXPECT_TRUE(fake.sleeps.empty());
    const std::int64_t first = fake.lastRead;
    EXPECT_EQ(first, 500);

    paceFrame();
    EXPECT_EQ(fake.lastRead, first + c.gap);
    // Most of the wait is slept, never past the deadline; the rest is watched.
    EXPECT_LE(slept(), c.gap);
    EXPECT_GE(slept(), c.gap - c.frequency / 1000 - 2);
  }
}

TEST_F(TimingTest, TheEndOfTheWaitIsTheNextReference) {
  const std::int64_t gap = 16394;
  useFakeClock(1000000, 0);
  paceFrame();
  paceFrame();
  const std::int64_t second = fake.lastRead;

  // Work that takes less than a frame: the next flip still ends one gap
  // after the previous wait ended, not one gap after it was called.
  fake.t += 5000;
  paceFrame();
  EXPECT_EQ(fake.lastRead, second + gap);

  // A late flip does not wait at all, and becomes the reference itself.
  fake.t += 3 * gap;
  fake.sleeps.clear();
  const std::int64_t entry = fake.t;
  paceFrame();
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_EQ(fake.lastRead, entry);
  paceFrame();
  EXPECT_EQ(fake.lastRead, entry + gap);

  // After a reset the next flip is a first one again.
  resetPacing();
  fake.sleeps.clear();
  const std::int64_t again = fake.t;
  paceFrame();
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_EQ(fake.lastRead, again);
}

class FlipPacingTest : public coretest::CoreTest {};

TEST_F(FlipPacingTest, FlipScreenPacesAndOpeningTheScreenStartsAfresh) {
  useFakeClock(1000000, 0);
  flipScreen(1);
  const std::int64_t first = fake.lastRead;
  flipScreen(1);
  EXPECT_EQ(fake.lastRead, first + 16394);
  EXPECT_EQ(headless::frameCount(), 2u);

  openScreen(4, 4);
  fake.sleeps.clear();
  flipScreen(1);
  EXPECT_TRUE(fake.sleeps.empty());
}

TEST_F(TimingTest, ClockWithoutSleepStillPaces) {
  // Without a sleep the whole wait is spent watching the clock.
  setClock(Clock{[] { return fake.lastRead = fake.t++; }, nullptr, 1000});
  fake.t = 0;
  paceFrame();
  paceFrame();
  EXPECT_EQ(fake.lastRead, 17);
}

TEST_F(TimingTest, UnusableClockFallsBackToTheSystemClock) {
  const std::int64_t systemFrequency = systemClock().frequency;
  ASSERT_NE(systemFrequency, 1000);
  setClock(Clock{nullptr, nullptr, 1000});
  EXPECT_EQ(clockFrequency(), systemFrequency);
  setClock(Clock{[] { return std::int64_t{5}; }, nullptr, 0});
  EXPECT_EQ(clockFrequency(), systemFrequency);
  const std::int64_t a = clockNow();
  EXPECT_GE(clockNow(), a);
}

TEST_F(TimingTest, MillisecondTick) {
  struct Case {
    std::int64_t frequency, now;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {1000, 123456, 123456},
      {1000000, 123456789, 123456},
      {3, 10, 3333},  // 3333.3 ms, truncated
      // 9e12 ms: no overflow on the way, wrapped to 32 bits at the end.
      {1000000000, 9000000000000000000, 2043514880u},
  };
  for (const Case& c : cases) {
    useFakeClock(c.frequency, c.now);
    EXPECT_EQ(millisecondTick(), c.expected) << c.frequency << " " << c.now;
  }
}

TEST(RandomTest, NonPositiveMaximumGivesZero) {
  seedRandom(3);
  for (int max : {0, -1, INT_MIN}) EXPECT_EQ(randomInt(max), 0) << max;
}

TEST(RandomTest, SameSeedSameSequence) {
  auto draw = [](std::uint32_t seed) {
    seedRandom(seed);
    std::vector<int> v;
    for (int i = 0; i < 20; ++i) v.push_back(randomInt(1000000));
    return v;
  };
  const std::vector<int> a = draw(42);
  EXPECT_EQ(draw(42), a);
  EXPECT_NE(draw(43), a);
}

TEST(RandomTest, ValuesCoverTheRangeEvenly) {
  struct Case {
    int max;
    int draws;
    int slack;  // allowed distance from the mean count, about 8 standard deviations
  };
  const Case cases[] = {{1, 60000, 1000}, {2, 60000, 900}, {6, 70000, 800}};
  seedRandom(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    std::vector<int> counts(c.max + 1, 0);
    for (int i = 0; i < c.draws; ++i) {
      const int v = randomInt(c.max);
      ASSERT_GE(v, 0);
      ASSERT_LE(v, c.max);
      ++counts[v];
    }
    const int mean = c.draws / (c.max + 1);
    for (int v = 0; v <= c.max; ++v) EXPECT_NEAR(counts[v], mean, c.slack) << "value " << v;
  }
}

TEST(RandomTest, LargestMaximumReachesBothHalves) {
  seedRandom(11);
  bool low = false, high = false;
  for (int i = 0; i < 64; ++i) {
    const int v = randomInt(INT_MAX);
    ASSERT_GE(v, 0);
    (v < (1 << 30) ? low : high) = true;
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
}

}  // namespace
