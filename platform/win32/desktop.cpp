// Win32 window system: the desktops as the system's display monitors, the
// primary one first, in physical pixels (the process is per-monitor DPI
// aware). No library is loaded for this, so there is nothing to unload.
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/win32_windows.h"

namespace {
struct Size {
  int width = 0, height = 0;
};
std::vector<Size> desktops;  // as read by the last examineDesktops

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  const Size s{info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top};
  if (info.dwFlags & MONITORINFOF_PRIMARY) desktops.insert(desktops.begin(), s);
  else desktops.push_back(s);
  return TRUE;
}
}  // namespace

int examineDesktops() {
  desktops.clear();
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, 0);
  return static_cast<int>(desktops.size());
}

int desktopWidth(int desktop) {
  return desktop >= 0 && desktop < static_cast<int>(desktops.size()) ? desktops[desktop].width : 0;
}

int desktopHeight(int desktop) {
  return desktop >= 0 && desktop < static_cast<int>(desktops.size()) ? desktops[desktop].height : 0;
}

void releaseDesktopLibrary() { desktops.clear(); }
