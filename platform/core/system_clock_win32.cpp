// QueryPerformanceCounter at its own frequency. Sleeping uses a
// high-resolution waitable timer where the system has one (Windows 10 1803
// on); elsewhere Sleep with the system timer set to 1 ms for the process.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <timeapi.h>

#include "platform/core/system_clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

std::int64_t counterFrequency() {
  LARGE_INTEGER f;
  return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1000;
}

struct Sleeper {
  HANDLE timer = nullptr;
  bool coarse = false;
  Sleeper() {
    timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) coarse = timeBeginPeriod(1) == TIMERR_NOERROR;
  }
  ~Sleeper() {
    if (timer) CloseHandle(timer);
    if (coarse) timeEndPeriod(1);
  }
  void sleep(std::int64_t ticks, std::int64_t frequency) {
    if (ticks <= 0) return;
    // Relative due times are negative, in 100 ns units.
    const std::int64_t hundreds = ticks * 10000000 / frequency;
    if (timer && hundreds > 0) {
      LARGE_INTEGER due;
      due.QuadPart = -hundreds;
      if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
        return;
      }
    }
    Sleep(static_cast<DWORD>(ticks * 1000 / frequency));
  }
};

}  // namespace

s3d::Clock systemClock() {
  static const std::int64_t frequency = counterFrequency();
  s3d::Clock c;
  c.now = [] {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<std::int64_t>(t.QuadPart);
  };
  c.sleepTicks = [](std::int64_t ticks) {
    static Sleeper sleeper;
    sleeper.sleep(ticks, frequency);
  };
  c.frequency = frequency;
  return c;
}
