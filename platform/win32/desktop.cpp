// Win32 window system: the desktops as the system's display monitors, the
// primary one first, in physical pixels (the process is per-monitor DPI
// aware). No library is loaded for this, so there is nothing to unload;
// the list itself is the shared one
// (platform/shared/desktop_window_system.cpp).
#include "platform/desktop.h"
#include "platform/shared/desktop_window_system.h"
#include "platform/win32/win32_windows.h"

namespace {
BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info))
    addDesktop(info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top,
               (info.dwFlags & MONITORINFOF_PRIMARY) != 0);
  return TRUE;
}
}  // namespace

int examineDesktops() {
  clearDesktops();
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, 0);
  return desktopCount();
}
