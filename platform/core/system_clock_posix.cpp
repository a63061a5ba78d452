// The steady clock in nanoseconds; sleeping is the scheduler's.
#include <chrono>
#include <thread>
#include "platform/core/system_clock.h"

s3d::Clock systemClock() {
  s3d::Clock c;
  c.now = [] {
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
  };
  c.sleepTicks = [](std::int64_t ticks) {
    if (ticks > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ticks));
  };
  // One tick is one nanosecond, so both lambdas pass ticks through unconverted; waitUntil's margin
  // of frequency / 1000 comes to 1,000,000 ticks, the last millisecond it spends watching the
  // clock.
  c.frequency = 1000000000;
  return c;
}
