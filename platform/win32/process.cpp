// Win32 window system: the process. Start-up makes sure of the DPI
// awareness the manifest asks for (one buffer pixel is one physical pixel),
// prepares the common controls and registers the window class; the end
// closes what is left and exits with the code.
#include <cstdio>
#include <cstdlib>

#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/win32/win32_windows.h"
// After windows.h, which it needs.
#include <commctrl.h>
#include "platform/windowing.h"

bool platformStartup() {
  // Already set by the manifest; refused then, which is fine.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  return win32RegisterClass();
}

void platformEndProcess(int exitCode) {
  finishFlipReport();
  closeAllWindows();
  clearWindowEvents();
  std::fflush(nullptr);
  std::exit(exitCode);
}
