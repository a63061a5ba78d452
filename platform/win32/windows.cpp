// Win32 window system: top-level windows with a title bar, a system menu and
// a close box, no sizing border and no minimise or maximise box. Sizes and
// positions are physical pixels (the process is per-monitor DPI aware).
// Asking to close (close box, Alt+F4, the system menu) only queues
// CloseEvent; the window goes when the program closes it. Texts use the
// 8-bit functions, so they are read in the process code page.
#include <memory>
#include <vector>

#include "platform/core/handles.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/flip_report.h"
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

namespace {

constexpr char kClassName[] = "S3DWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = 0;
// Larger than any picture the program can load; beyond it a request is cut.
constexpr int kMaxSide = 16384;

HandleTable<Win32Window>& table() {
  static HandleTable<Win32Window> windows(HandleKind::Window);
  return windows;
}

int clampSide(int v) { return v < 1 ? 1 : (v > kMaxSide ? kMaxSide : v); }

// The outer size of a window whose inside area, menu bar included, is
// width x height at the window's DPI.
SIZE outerSize(HWND hwnd, int width, int height) {
  RECT r{0, 0, clampSide(width), clampSide(height)};
  const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
  if (dpi == 0 || !AdjustWindowRectExForDpi(&r, kStyle, FALSE, kExStyle, dpi))
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      queueWindowEvent(CloseEvent, 0);
      return 0;
    case WM_COMMAND:
      // 0: a menu item, 1: an accelerator (a keypad shortcut).
      if (HIWORD(wParam) <= 1 && lParam == 0) queueWindowEvent(MenuEvent, LOWORD(wParam));
      return 0;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      noteFlipPause(s3d::PauseMenu, message == WM_ENTERMENULOOP);
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      noteFlipPause(s3d::PauseWindowDrag, message == WM_ENTERSIZEMOVE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole area
    case WM_PAINT:
      win32Repaint(hwnd);
      return 0;
    case WM_GETMINMAXINFO: {
      // The inside area is exactly what the program asks for: not widened
      // to fit the title bar's buttons, not cut to the desktop.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = POINT{1, 1};
      limits->ptMaxTrackSize = POINT{2 * kMaxSide, 2 * kMaxSide};
      return 0;
    }
    case WM_DPICHANGED:
      // One buffer pixel stays one physical pixel: the size is not scaled.
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

bool win32RegisterClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // The program's own icon (resource 1, see program_info.rc.in) in the title
  // bar and the task bar; programs without one, the tests, get the system's.
  const auto icon = [&](int side) {
    HANDLE own = LoadImageA(wc.hInstance, MAKEINTRESOURCEA(1), IMAGE_ICON, side, side, LR_SHARED);
    return own ? static_cast<HICON>(own) : LoadIcon(nullptr, IDI_APPLICATION);
  };
  wc.hIcon = icon(GetSystemMetrics(SM_CXICON));
  wc.hIconSm = icon(GetSystemMetrics(SM_CXSMICON));
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kClassName;
  registered = RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return registered;
}

Win32Window* win32Window(WindowId window) { return table().get(window); }

Win32Window* win32WindowFromNative(NativeWindow native) {
  // The token is the handle value itself; anything wider is no window.
  if (native == 0 || native > UINT32_MAX) return nullptr;
  return table().get(static_cast<WindowId>(native));
}

Win32Window* win32WindowFromHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  Win32Window* found = nullptr;
  table().forEach([&](Handle, Win32Window* w) {
    if (!found && (w->hwnd == hwnd || w->hwnd == root)) found = w;
  });
  return found;
}

HWND win32OwnerWindow() {
  if (Win32Window* active = win32WindowFromHwnd(GetActiveWindow())) return active->hwnd;
  HWND first = nullptr;
  table().forEach([&](Handle, Win32Window* w) {
    if (!first) first = w->hwnd;
  });
  return first;
}

WindowId openWindow(int x, int y, int width, int height, const std::string& title) {
  if (faultFires(Fault::OpenWindow)) return 0;
  if (!win32RegisterClass()) return 0;
  auto record = std::make_unique<Win32Window>();
  Win32Window* w = record.get();
  const WindowId handle = table().add(std::move(record));
  if (handle == 0) return 0;
  w->handle = handle;
  const SIZE guess = outerSize(nullptr, width, height);
  w->hwnd = CreateWindowExA(kExStyle, kClassName, title.c_str(), kStyle, x, y, guess.cx, guess.cy,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w->hwnd) {
    table().remove(handle);
    return 0;
  }
  // The frame's size at the DPI of the display the window opened on.
  const SIZE outer = outerSize(w->hwnd, width, height);
  SetWindowPos(w->hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(w->hwnd, SW_SHOW);
  UpdateWindow(w->hwnd);
  return handle;
}

NativeWindow windowHandle(WindowId window) {
  return win32Window(window) ? static_cast<NativeWindow>(window) : 0;
}

void closeWindow(WindowId window) {
  Win32Window* w = win32Window(window);
  if (!w) return;
  win32ForgetScreen(window);
  win32ForgetMenus(window);
  const HWND hwnd = w->hwnd;
  w->hwnd = nullptr;
  if (hwnd) DestroyWindow(hwnd);  // the menu bar goes with it
  if (w->accelerators) DestroyAcceleratorTable(w->accelerators);
  table().remove(window);
}

void closeAllWindows() {
  std::vector<WindowId> open;
  table().forEach([&](Handle h, Win32Window*) { open.push_back(h); });
  for (WindowId w : open) closeWindow(w);
}

void resizeWindow(WindowId window, int x, int y, int width, int height) {
  Win32Window* w = win32Window(window);
  if (!w || !w->hwnd) return;
  RECT now{};
  GetWindowRect(w->hwnd, &now);
  const int left = x == kKeepPosition ? now.left : x;
  const int top = y == kKeepPosition ? now.top : y;
  const SIZE outer = outerSize(w->hwnd, width, height);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (left == now.left && top == now.top) flags |= SWP_NOMOVE;
  SetWindowPos(w->hwnd, nullptr, left, top, outer.cx, outer.cy, flags);
}

void setWindowTitle(WindowId window, const std::string& title) {
  if (Win32Window* w = win32Window(window); w && w->hwnd) SetWindowTextA(w->hwnd, title.c_str());
}

int liveWindowCount() { return table().live(); }
