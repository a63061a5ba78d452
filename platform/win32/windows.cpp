// Win32 window system: top-level windows with a title bar, a system menu and
// a close box, no sizing border and no minimise or maximise box. Sizes and
// positions are physical pixels (the process is per-monitor DPI aware).
// Asking to close (close box, Alt+F4, the system menu) only queues
// CloseEvent; the window goes when the program closes it. The size asked
// for is the client area's, below the menu bar: the menu bar is added
// above it, so a picture shown 1:1 keeps its last row. When the window
// moves to a monitor of another scale, or the scale changes, the frame and
// menu bar are made again around the client area last asked for, so that
// area stays the same in physical pixels. Titles are UTF-8.
#include <memory>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/core/utf8_win32.h"
#include "platform/faults.h"
#include "platform/flip_report.h"
#include "platform/shared/menu_bar.h"
#include "platform/shared/window_table.h"
#include "platform/win32/newer_functions.h"
#include "platform/win32/present.h"
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

constexpr wchar_t kClassNameW[] = L"S3DWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = 0;

// Where the window should be for the client area it was last asked for,
// now that its DPI is `dpi`: at `corner`, or where it is when that is null.
// The frame is computed for a menu bar of one row; a bar the system wraps
// onto more rows (a narrow window) takes more, and the frame grows by what
// the client area then lacks.
void fitToDpi(HWND hwnd, UINT dpi, const POINT* corner) {
  const Win32Window* w = win32WindowFromHwnd(hwnd);
  if (!w || w->hwnd != hwnd) return;
  SIZE outer = win32OuterSize(w->askedWidth, w->askedHeight, dpi, w->menuBar != nullptr);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!corner) flags |= SWP_NOMOVE;
  SetWindowPos(hwnd, nullptr, corner ? corner->x : 0, corner ? corner->y : 0, outer.cx, outer.cy, flags);
  for (int round = 0; round < 3; ++round) {
    RECT client{};
    if (!GetClientRect(hwnd, &client)) return;
    const int lackW = w->askedWidth - client.right, lackH = w->askedHeight - client.bottom;
    if (lackW == 0 && lackH == 0) return;
    outer.cx += lackW;
    outer.cy += lackH;
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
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
      limits->ptMaxTrackSize = POINT{2 * kMaxPictureSide, 2 * kMaxPictureSide};
      return 0;
    }
    case WM_GETDPISCALEDSIZE: {
      // Asked before a DPI change: the frame and menu bar for the new DPI
      // around the same client area, so the system does not scale the window.
      const Win32Window* w = win32WindowFromHwnd(hwnd);
      if (!w || w->hwnd != hwnd || lParam == 0) return FALSE;
      *reinterpret_cast<SIZE*>(lParam) =
          win32OuterSize(w->askedWidth, w->askedHeight, LOWORD(wParam), w->menuBar != nullptr);
      return TRUE;
    }
    case WM_DPICHANGED: {
      // One buffer pixel stays one physical pixel: the client area keeps
      // its size, the frame and menu bar take the new DPI's; the corner is
      // where the system suggests, so the window stays on that monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      const POINT corner = suggested ? POINT{suggested->left, suggested->top} : POINT{};
      fitToDpi(hwnd, LOWORD(wParam), suggested ? &corner : nullptr);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

BOOL(WINAPI* win32ShowWindow)(HWND, int) = &ShowWindow;

UINT win32WindowDpi(HWND hwnd) {
  const auto getDpi = newerFunctions().getDpiForWindow;
  return hwnd && getDpi ? getDpi(hwnd) : 0;
}

SIZE win32OuterSize(int width, int height, UINT dpi, bool menuBar) {
  RECT r{0, 0, clampSide(width), clampSide(height)};
  const auto adjustForDpi = newerFunctions().adjustWindowRectExForDpi;
  if (dpi == 0 || !adjustForDpi || !adjustForDpi(&r, kStyle, menuBar, kExStyle, dpi)) {
    r = RECT{0, 0, clampSide(width), clampSide(height)};
    AdjustWindowRectEx(&r, kStyle, menuBar, kExStyle);
  }
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool win32RegisterClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW wc{};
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
  wc.lpszClassName = kClassNameW;
  registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return registered;
}

Win32Window* win32Window(WindowId window) { return windowRecord<Win32Window>(window); }

Win32Window* win32WindowFromNative(NativeWindow native) { return windowFromNative<Win32Window>(native); }

Win32Window* win32WindowFromHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  return findWindow<Win32Window>([&](const Win32Window& w) { return w.hwnd == hwnd || w.hwnd == root; });
}

HWND win32OwnerWindow() {
  if (Win32Window* active = win32WindowFromHwnd(GetActiveWindow())) return active->hwnd;
  const Win32Window* first = findWindow<Win32Window>([](const Win32Window&) { return true; });
  return first ? first->hwnd : nullptr;
}

WindowId openWindow(int x, int y, int width, int height, const std::string& title) {
  if (faultFires(Fault::OpenWindow)) return 0;
  if (!win32RegisterClass()) return 0;
  auto record = std::make_unique<Win32Window>();
  Win32Window* w = record.get();
  const WindowId handle = windowTable<Win32Window>().add(std::move(record));
  if (handle == 0) return 0;
  w->handle = handle;
  w->askedWidth = clampSide(width);
  w->askedHeight = clampSide(height);
  const SIZE guess = win32OuterSize(width, height, 0, false);
  w->hwnd = CreateWindowExW(kExStyle, kClassNameW, widen(title).c_str(), kStyle, x, y, guess.cx, guess.cy,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w->hwnd) {
    windowTable<Win32Window>().remove(handle);
    return 0;
  }
  // The frame's size at the DPI of the display the window opened on.
  fitToDpi(w->hwnd, win32WindowDpi(w->hwnd), nullptr);
  // The first show of a process takes the show state its starter asked for
  // (a shortcut set to "Maximised" or "Minimised"), which would break the
  // exact inside area: the window always opens normal.
  win32ShowWindow(w->hwnd, SW_SHOWNORMAL);
  if (IsIconic(w->hwnd) || IsZoomed(w->hwnd) || !IsWindowVisible(w->hwnd))
    win32ShowWindow(w->hwnd, SW_SHOWNORMAL);
  UpdateWindow(w->hwnd);
  return handle;
}

NativeWindow windowHandle(WindowId window) { return nativeWindowOf<Win32Window>(window); }

void closeWindow(WindowId window) {
  Win32Window* w = win32Window(window);
  if (!w) return;
  win32ForgetScreen(window);
  forgetMenus(window);
  const HWND hwnd = w->hwnd;
  w->hwnd = nullptr;
  if (hwnd) DestroyWindow(hwnd);  // the menu bar goes with it
  if (w->accelerators) DestroyAcceleratorTable(w->accelerators);
  windowTable<Win32Window>().remove(window);
}

void closeAllWindows() { closeEveryWindow<Win32Window>(closeWindow); }

void resizeWindow(WindowId window, int x, int y, int width, int height) {
  Win32Window* w = win32Window(window);
  if (!w || !w->hwnd) return;
  RECT now{};
  GetWindowRect(w->hwnd, &now);
  const int left = x == kKeepPosition ? now.left : x;
  const int top = y == kKeepPosition ? now.top : y;
  w->askedWidth = clampSide(width);
  w->askedHeight = clampSide(height);
  const POINT corner{left, top};
  fitToDpi(w->hwnd, win32WindowDpi(w->hwnd), left == now.left && top == now.top ? nullptr : &corner);
}

void win32FitFrame(Win32Window& w) {
  if (w.hwnd) fitToDpi(w.hwnd, win32WindowDpi(w.hwnd), nullptr);
}

// The monitor's work area less the frame and menu bar at the window's DPI.
bool windowRoom(WindowId window, int& width, int& height) {
  Win32Window* w = win32Window(window);
  if (!w || !w->hwnd) return false;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(w->hwnd, MONITOR_DEFAULTTOPRIMARY), &info)) return false;
  constexpr int kInside = 100;
  const SIZE outer = win32OuterSize(kInside, kInside, win32WindowDpi(w->hwnd), w->menuBar != nullptr);
  width = (info.rcWork.right - info.rcWork.left) - (outer.cx - kInside);
  height = (info.rcWork.bottom - info.rcWork.top) - (outer.cy - kInside);
  return width > 0 && height > 0;
}

void setWindowTitle(WindowId window, const std::string& title) {
  if (Win32Window* w = win32Window(window); w && w->hwnd) SetWindowTextW(w->hwnd, widen(title).c_str());
}

int liveWindowCount() { return windowTable<Win32Window>().live(); }
