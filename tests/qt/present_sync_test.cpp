// When a refresh counter is trusted: one that moves at a display's rate is
// (and the flips it saw while being watched get their refreshes), one that
// stands still as under Xvfb or races is refused, and a swap not yet done
// gives nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/qt/present_sync.h"

using namespace s3d;

namespace {

struct Watched {
  std::vector<std::uint64_t> handed;  // flips whose reading went to the recorder
  double period = 0;                  // last period given, seconds
  CounterWatch::State state = CounterWatch::State::Watching;
};

// Flips 16.4 ms apart; the counter reads msc(flip) at ust(flip).
template <typename Msc>
Watched watchFlips(int flips, Msc msc, bool swapDone = true) {
  CounterWatch w;
  Watched run;
  std::array<CounterReading, kFlipStatisticsWindow> out;
  for (int f = 1; f <= flips; ++f) {
    const CounterReading r{static_cast<std::uint64_t>(f), 1000000 + f * 16393, msc(f), swapDone ? f : 0};
    double period = 0;
    const std::size_t n = watchCounter(w, r, out.data(), &period);
    for (std::size_t i = 0; i < n; ++i) run.handed.push_back(out[i].flip);
    if (period > 0) run.period = period;
  }
  run.state = w.state;
  return run;
}

std::vector<std::uint64_t> range(std::uint64_t from, std::uint64_t to) {
  std::vector<std::uint64_t> v;
  for (std::uint64_t f = from; f <= to; ++f) v.push_back(f);
  return v;
}

TEST(CounterWatch, TrustsOnlyACounterThatMovesLikeADisplay) {
  // 60 Hz display, one refresh per flip: trusted after a quarter second
  // (flip 17 is 16 flips past the first), the 16 flips still pending come
  // with it, then every flip.
  const Watched moving = watchFlips(40, [](int f) { return std::int64_t{5000} + f; });
  EXPECT_EQ(moving.state, CounterWatch::State::Trusted);
  EXPECT_EQ(moving.handed, range(2, 40));
  EXPECT_NEAR(moving.period, 0.016393, 1e-6);

  const Watched still = watchFlips(200, [](int) { return std::int64_t{77}; });
  EXPECT_EQ(still.state, CounterWatch::State::Refused);
  EXPECT_TRUE(still.handed.empty());

  const Watched racing = watchFlips(40, [](int f) { return std::int64_t{1000} * f; });
  EXPECT_EQ(racing.state, CounterWatch::State::Refused);
  EXPECT_TRUE(racing.handed.empty());

  // The swap count never moves: no swap is known to be done.
  const Watched queued = watchFlips(40, [](int f) { return std::int64_t{5000} + f; }, false);
  EXPECT_TRUE(queued.handed.empty());
}

}  // namespace
