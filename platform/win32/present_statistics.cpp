// The Win32 side of the flip report: present numbers mapped to flips, and
// the display mode's refresh rate.
#include "platform/win32/present_statistics.h"

void notePresentOfFlip(PresentNumbers& numbers, std::uint64_t present, std::uint64_t flip) {
  if (present == 0 || flip == 0) return;
  const std::size_t slot = present % numbers.present.size();
  numbers.present[slot] = present;
  numbers.flip[slot] = flip;
}

std::uint64_t flipOfPresent(const PresentNumbers& numbers, std::uint64_t present) {
  const std::size_t slot = present % numbers.present.size();
  return present != 0 && numbers.present[slot] == present ? numbers.flip[slot] : 0;
}

void noteWindowRefreshPeriod(HWND hwnd) {
  MONITORINFOEXA monitor{};
  monitor.cbSize = sizeof monitor;
  const HMONITOR on = MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  if (!on || !GetMonitorInfoA(on, &monitor)) return;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  // 0 and 1 Hz mean "the hardware's default": no rate known.
  if (EnumDisplaySettingsA(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
    noteRefreshPeriod(1.0 / mode.dmDisplayFrequency, s3d::RefreshSource::System);
}
