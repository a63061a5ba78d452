// Time and random numbers: an injectable tick clock (the system's own
// unless a test sets its own), the frame pacing of flips and
// a small permuted congruential generator. Sleeping is only as exact as the
// system's scheduler, so the last millisecond of a wait is spent watching
// the clock; there is no vertical-blank knowledge here.
#include <cstdint>
#include "platform/core/system_clock.h"
#include "platform/timing.h"

using namespace s3d;

namespace {

int framesPerSecond = kDefaultFrameRate;

Clock& currentClock() {
  static Clock clock = systemClock();
  return clock;
}

struct Pacing {
  bool started = false;
  std::int64_t reference = 0;  // when the previous flip's wait ended
};
Pacing pacing;

// PCG32: 64-bit state, 32-bit output, good enough for jitter and tests.
struct Pcg32 {
  std::uint64_t state = 0;
  std::uint64_t increment = 1;

  void seed(std::uint64_t initState, std::uint64_t sequence) {
    state = 0;
    increment = (sequence << 1u) | 1u;
    next();
    state += initState;
    next();
  }
  std::uint32_t next() {
    const std::uint64_t old = state;
    state = old * 6364136223846793005ull + increment;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
  }
};

Pcg32 generator;
bool generatorSeeded = false;
constexpr std::uint64_t kSequence = 0x5D3u;

}  // namespace

void setClock(Clock clock) {
  if (!clock.now || clock.frequency <= 0) {
    useSystemClock();
    return;
  }
  if (!clock.sleepTicks) clock.sleepTicks = [](std::int64_t) {};
  currentClock() = std::move(clock);
  // A reference taken on another clock means nothing on this one.
  resetPacing();
}

void useSystemClock() {
  currentClock() = systemClock();
  resetPacing();
}

std::int64_t clockNow() { return currentClock().now(); }

std::int64_t clockFrequency() { return currentClock().frequency; }

std::uint32_t millisecondTick() {
  const std::int64_t f = clockFrequency();
  const std::int64_t t = clockNow();
  // Split so that ticks * 1000 cannot overflow for a long-running clock.
  const std::int64_t ms = (t / f) * 1000 + ((t % f) * 1000) / f;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

namespace {
// Sleeps most of the way, then watches the clock for about the last
// millisecond; gives the last reading, at least `tick`.
std::int64_t waitUntil(const Clock& clock, std::int64_t tick) {
  const std::int64_t margin = clock.frequency / 1000;
  std::int64_t now = clock.now();
  while (now < tick) {
    const std::int64_t left = tick - now;
    if (left > margin) clock.sleepTicks(left - margin);
    now = clock.now();
  }
  return now;
}
}  // namespace

bool setFrameRate(int rate) {
  if (rate != kFrameRateDisplay && (rate < 1 || rate > kMaxFrameRate)) return false;
  framesPerSecond = rate;
  return true;
}

int frameRate() { return framesPerSecond; }

void paceFrame() {
  const Clock& clock = currentClock();
  const bool waits = pacing.started && framesPerSecond != kFrameRateDisplay;
  // Done once more than `wait` whole ticks have passed.
  const std::int64_t wait = waits ? clock.frequency / (framesPerSecond + 1) : 0;
  const std::int64_t now = waits ? waitUntil(clock, pacing.reference + wait + 1) : clock.now();
  pacing.reference = now;
  pacing.started = true;
}

void sleepUntil(std::int64_t tick) { waitUntil(currentClock(), tick); }

void resetPacing() { pacing = Pacing{}; }

int randomInt(int max) {
  if (max <= 0) return 0;
  if (!generatorSeeded) seedRandom(millisecondTick());
  // Multiply-shift with rejection of the short end, so every value of
  // 0..max is equally likely.
  const std::uint64_t range = static_cast<std::uint64_t>(max) + 1;
  std::uint64_t m = static_cast<std::uint64_t>(generator.next()) * range;
  auto low = static_cast<std::uint32_t>(m);
  if (low < range) {
    const auto threshold = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % range);
    while (low < threshold) {
      m = static_cast<std::uint64_t>(generator.next()) * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(m >> 32);
}

void seedRandom(std::uint32_t seed) {
  generator.seed(seed, kSequence);
  generatorSeeded = true;
}
