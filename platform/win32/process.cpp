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
#include <string>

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

HANDLE openConsole() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// Attaches to the console of the program that started this one; true
// when there is a console to write to. Attaching fails where the process
// has a console already; that one serves the same way.
bool attachStarterConsole() {
  AttachConsole(ATTACH_PARENT_PROCESS);
  const HANDLE console = openConsole();
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

// Points the runtime's descriptor `fd`, its C stream and the system's
// standard handle `which` at the console.
bool bindToConsole(DWORD which, int fd, std::FILE* stream) {
  const HANDLE console = openConsole();
  if (console == INVALID_HANDLE_VALUE) return false;
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
  if (opened < 0) {
    CloseHandle(console);
    return false;
  }
  const bool bound = opened == fd || _dup2(opened, fd) == 0;
  if (opened != fd) _close(opened);
  if (!bound) return false;
  // A stream the runtime found no handle for when the process began is
  // marked with a negative descriptor: it takes every write and drops it,
  // also once the descriptor is bound, and it cannot be reopened. Lines
  // written after start-up (problems, the flip report's summary) would be
  // lost; the stream is pointed at the descriptor instead.
  if (_fileno(stream) < 0) stream->_file = fd;
  // Each line shows as it is written, while the program runs.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  return true;
}

// Writes the line to the standard handle `which` straight, not through a
// C stream that might hold it: a console takes it as UTF-16, so every
// letter shows whatever the console's code page; a pipe or file gets the
// UTF-8 bytes. False where the handle takes nothing.
bool writeStandardLine(DWORD which, const std::string& text) {
  // Every line of a text of several (the usage) ends as Windows ends lines.
  std::string line;
  for (const char c : text) line += c == '\n' ? std::string("\r\n") : std::string(1, c);
  line += "\r\n";
  const HANDLE h = GetStdHandle(which);
  if (!usable(h)) return false;
  DWORD written = 0;
  if (GetFileType(h) == FILE_TYPE_CHAR) {
    const std::wstring wide = widen(line);
    if (WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return true;
  }
  return WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0;
}
}  // namespace

// Points standard error (and standard output, where it has none) at the
// console of the program that started this one, where it gave none; true
// when standard error goes anywhere. Decided once.
static bool win32BindStandardError() {
  static const bool bound = [] {
    // Given by the starter (a pipe, a file, a console): the C streams
    // already write there.
    const bool errorGiven = usable(GetStdHandle(STD_ERROR_HANDLE));
    const bool outputGiven = usable(GetStdHandle(STD_OUTPUT_HANDLE));
    if (errorGiven && outputGiven) return true;
    // Started from a console without its handles (as a command prompt
    // starts a GUI program): write to that console.
    if (!attachStarterConsole()) return errorGiven;
    const bool bound = errorGiven || bindToConsole(STD_ERROR_HANDLE, 2, stderr);
    if (!outputGiven) bindToConsole(STD_OUTPUT_HANDLE, 1, stdout);
    return bound;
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
  std::fflush(stderr);
  if (win32BindStandardError() && writeStandardLine(STD_ERROR_HANDLE, text)) return;
  MessageBoxW(nullptr, widen(text).c_str(), L"s3dtool", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
}

void reportStartupOutput(const std::string& text) {
  std::fflush(stdout);
  win32BindStandardError();
  if (writeStandardLine(STD_OUTPUT_HANDLE, text)) return;
  MessageBoxW(nullptr, widen(text).c_str(), L"s3dtool", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TASKMODAL);
}

void platformEndProcess(int exitCode) {
  finishFlipReport();
  // A clean close becomes the failure --fail-on asked for, if the report found it.
  if (exitCode == 0) exitCode = flipReportExitCode();
  closeAllWindows();
  clearWindowEvents();
  std::fflush(nullptr);
  std::exit(exitCode);
}
