// What the Win32 presentation paths tell the flip recorder
// (platform/flip_timing.h), only while a flip report is recorded.
#pragma once
#include <array>
#include <cstdint>

#include "platform/flip_timing.h"
#include "platform/win32/win32_windows.h"

// The swap chain numbers its presents itself, repaints included; its
// frame statistics name a present by that number. Each flip's present
// number is kept with the flip's number for as long as statistics for it
// can still be taken.
struct PresentNumbers {
  std::array<std::uint64_t, s3d::kFlipStatisticsWindow> present{}, flip{};
};
void notePresentOfFlip(PresentNumbers& numbers, std::uint64_t present, std::uint64_t flip);
// The flip a present belongs to; 0 when it was no flip or is too old.
std::uint64_t flipOfPresent(const PresentNumbers& numbers, std::uint64_t present);

// The refresh period of the display the window is on, from its current
// mode; nothing when the system gives no rate (0 or 1 Hz, as under Wine).
void noteWindowRefreshPeriod(HWND hwnd);
