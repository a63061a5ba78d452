// Win32 window system: the process. Start-up makes sure of the DPI
// awareness the manifest asks for (one buffer pixel is one physical pixel),
// prepares the common controls and registers the window class; the end
// closes what is left and exits with the code. s3dtool.exe is a GUI
// program, which gets no console: started from one, it writes its lines
// (a usage error, problems, the flip report's summary) to that console;
// started from the desktop, a usage error shows in a box.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/utf8_win32.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/win32/newer_functions.h"
#include "platform/win32/win32_windows.h"
// After windows.h, which it needs.
#include <commctrl.h>
#include "platform/windowing.h"

namespace {
bool usable(HANDLE h) { return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }
}  // namespace

bool win32BindStandardError() {
  static const bool bound = [] {
    // Given by the starter (a pipe, a file, a console): the C streams
    // already write there.
    if (usable(GetStdHandle(STD_ERROR_HANDLE))) return true;
    // Started from a console without its handles (as a command prompt
    // starts a GUI program): write to that console. Attaching fails where
    // the process has a console already; that one serves the same way.
    AttachConsole(ATTACH_PARENT_PROCESS);
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return false;
    // The C runtime's standard error (descriptor 2) becomes the console.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    if (fd < 0 || _dup2(fd, 2) != 0) {
      if (fd < 0) CloseHandle(console);
      return false;
    }
    if (fd != 2) _close(fd);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    return true;
  }();
  return bound;
}

bool platformStartup() {
  win32BindStandardError();
  // Already set by the manifest (then refused, which is fine); the function
  // is missing before Windows 10 1703, where the manifest's per-monitor
  // awareness applies alone.
  if (const auto setAwareness = newerFunctions().setProcessDpiAwarenessContext)
    setAwareness(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  return win32RegisterClass();
}

void reportStartupError(const std::string& text) {
  if (win32BindStandardError()) {
    // Straight to the handle: the line must not wait in a C stream.
    std::fflush(stderr);
    const std::string line = text + "\r\n";
    DWORD written = 0;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (GetFileType(err) == FILE_TYPE_CHAR) {
      const std::wstring wide = widen(line);
      if (WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
    }
    WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  MessageBoxW(nullptr, widen(text).c_str(), L"s3dtool", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
}

void platformEndProcess(int exitCode) {
  finishFlipReport();
  closeAllWindows();
  clearWindowEvents();
  std::fflush(nullptr);
  std::exit(exitCode);
}
