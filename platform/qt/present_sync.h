// Qt window system: what it can learn about when a flip reached the
// display, handed to the flip recorder (platform/flip_timing.h). Called only
// while a flip report is recorded.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include "platform/flip_timing.h"


class QWidget;

// After the buffer swap of a flip, with the OpenGL context still current:
// the GLX_OML_sync_control refresh counter, once it is seen to move.
void qtNoteSwapCounter();
// The refresh rate the system gives for the screen the widget is on.
void qtNoteScreenRate(const QWidget* widget);

// Deciding whether a refresh counter can be trusted, apart from GLX so it
// can be tested: one reading per flip, taken after its swap.
struct CounterReading {
  std::uint64_t flip = 0;                 // currentFlipNumber() of the flip
  std::int64_t ust = 0, msc = 0, sbc = 0;  // microseconds, refreshes, swaps done
};
struct CounterWatch {
  enum class State { Watching, Trusted, Refused } state = State::Watching;
  std::int64_t lastSbc = -1;
  bool haveFirst = false;
  CounterReading first;
  int flipsWithoutMove = 0;
  std::array<CounterReading, s3d::kFlipStatisticsWindow> backlog{};  // while watching
  std::size_t backlogCount = 0;
};
// Takes a reading; writes to `out` (room for kFlipStatisticsWindow) the
// readings to hand to the recorder now and gives their count: none while
// watching, the readings of the flips still pending once the counter has
// moved for a quarter of a second at a display's rate (10 to 500 Hz), then
// each new one. A counter that stands still for 120 flips, or moves at no
// display's rate, is refused for good. *periodSeconds gets the refresh
// period measured so far, 0 while unknown.
std::size_t watchCounter(CounterWatch& w, const CounterReading& r, CounterReading* out, double* periodSeconds);
