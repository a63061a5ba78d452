// Time and random numbers. The clock is injectable so tests never wait.
#pragma once
#include <cstdint>
#include <functional>

namespace s3d {
struct Clock {
  std::function<std::int64_t()> now;            // counter ticks
  std::function<void(std::int64_t)> sleepTicks; // sleep about this many ticks
  std::int64_t frequency = 0;                   // ticks per second
};
}  // namespace s3d

void setClock(s3d::Clock clock);
void useSystemClock();
std::int64_t clockNow();
std::int64_t clockFrequency();
std::uint32_t millisecondTick();

// The screen's frame rate: flipScreen first waits more than 1/(rate + 1) s
// since the previous flip's wait ended; at kFrameRateDisplay there is no
// such wait and every flip goes on the display's next refresh. Set before
// the screen opens; the rate stays for the process.
constexpr int kFrameRateDisplay = 0;
constexpr int kDefaultFrameRate = 60;
constexpr int kMaxFrameRate = 1000;
// False, and the rate stays, for anything but kFrameRateDisplay and
// 1..kMaxFrameRate.
bool setFrameRate(int framesPerSecond);
int frameRate();

// The frame-rate wait of flipScreen: returns once more than
// frequency/(rate + 1) whole ticks have passed since the previous call's wait
// ended; at once at kFrameRateDisplay.
void paceFrame();
// Returns once the clock reads at least `tick` (sleeping, then watching).
void sleepUntil(std::int64_t tick);
// Forgets the previous flip (a new screen).
void resetPacing();

// Uniform over 0..max inclusive; seeded from millisecondTick() at first use.
int randomInt(int max);
void seedRandom(std::uint32_t seed);
