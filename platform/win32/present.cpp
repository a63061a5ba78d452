// Win32 window system: the two steps of a flip that belong to the window
// system, and the repaint. The back buffer is shown 1:1 in physical pixels
// at the screen's offset in the client area, clipped, black around it.
// Main path: a Direct3D 11 flip-model swap chain presented with sync
// interval 1, so the system waits for the vertical blank inside Present.
// Fallback, when no device or swap chain can be made, or with
// S3D_NO_D3D=1: GDI after DwmFlush. WM_PAINT shows the current back buffer
// again through the same path.
//
// While a flip report is recorded (--flip-report), both paths tell it the
// display mode's refresh rate and the Direct3D path hands over the swap
// chain's frame statistics. The GDI path has none: the system does not say
// on which refresh a GDI drawing reached the display.
//
// S3D_FLIP_LOG=<file>: every frame shown appends
// "<seconds> <d3d11|gdi> <present|repaint>", seconds of the system clock
// since 1970 (to the microsecond), so flip intervals and the time to the
// first frame can be measured from outside.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/diagnostics.h"
#include "platform/flip_timing.h"
#include "platform/win32/present_paths.h"
#include "platform/win32/present_statistics.h"

namespace {

struct Attachment {
  WindowId window = 0;
  int x = 0, y = 0;
  bool d3d = false;  // the swap chain is made; otherwise GDI
  bool periodNoted = false;  // the display's rate told to the flip report
} attached;

bool d3dWanted() {
  const char* off = std::getenv("S3D_NO_D3D");
  return !(off && *off && std::string(off) != "0");
}

HWND attachedHwnd() {
  const Win32Window* w = win32Window(attached.window);
  return w ? w->hwnd : nullptr;
}

void logFrame(bool present) {
  static std::FILE* log = [] {
    const char* path = std::getenv("S3D_FLIP_LOG");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!log) return;
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  // 100 ns units since 1601; 11644473600 s from there to 1970.
  const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const unsigned long long micro = ticks / 10 - 11644473600ull * 1000000ull;
  std::fprintf(log, "%llu.%06llu %s %s\n", micro / 1000000, micro % 1000000, attached.d3d ? "d3d11" : "gdi",
               present ? "present" : "repaint");
  std::fflush(log);
}

// Shows the frame on the attached window; GDI from here on when the
// Direct3D device is lost.
void show(HWND hwnd, HDC paintDc, const PlacedFrame& frame, bool present) {
  if (attached.d3d && !d3dShow(hwnd, frame, present ? 1 : 0)) {
    d3dClose();
    attached.d3d = false;
  }
  if (!attached.d3d) {
    HDC dc = paintDc ? paintDc : GetDC(hwnd);
    if (!dc) return;
    gdiShow(hwnd, dc, frame);
    if (!paintDc) ReleaseDC(hwnd, dc);
  }
  if (frame.pixels) logFrame(present);
}

}  // namespace

VisiblePart visiblePart(const PlacedFrame& f, int areaWidth, int areaHeight) {
  VisiblePart v;
  if (!f.pixels || f.width <= 0 || f.height <= 0) return v;
  const long long left = f.x > 0 ? f.x : 0;
  const long long top = f.y > 0 ? f.y : 0;
  const long long right = std::min<long long>(static_cast<long long>(f.x) + f.width, areaWidth);
  const long long bottom = std::min<long long>(static_cast<long long>(f.y) + f.height, areaHeight);
  if (right <= left || bottom <= top) return v;
  v.x = static_cast<int>(left);
  v.y = static_cast<int>(top);
  v.sourceX = static_cast<int>(left - f.x);
  v.sourceY = static_cast<int>(top - f.y);
  v.width = static_cast<int>(right - left);
  v.height = static_cast<int>(bottom - top);
  return v;
}

void win32ForgetScreen(WindowId window) {
  if (window != attached.window) return;
  if (attached.d3d) d3dClose();
  attached = Attachment{};
}

bool backendAttachScreen(NativeWindow native, int offsetX, int offsetY) {
  Win32Window* w = win32WindowFromNative(native);
  if (!w || !w->hwnd) return false;
  const HWND previous = attachedHwnd();
  win32ForgetScreen(attached.window);
  attached.window = w->handle;
  attached.x = offsetX;
  attached.y = offsetY;
  attached.d3d = d3dWanted() && d3dOpen(w->hwnd);
  if (previous && previous != w->hwnd) InvalidateRect(previous, nullptr, FALSE);
  InvalidateRect(w->hwnd, nullptr, FALSE);
  return true;
}

void backendDetachScreen() {
  const HWND previous = attachedHwnd();
  win32ForgetScreen(attached.window);
  if (previous) InvalidateRect(previous, nullptr, FALSE);
}

// The Direct3D path waits inside Present (sync interval 1); GDI waits for
// the compositor first.
void backendWaitForVerticalBlank() {
  if (attached.window && !attached.d3d) gdiWaitForVerticalBlank();
}

void backendPresent(const Pixel* pixels, int width, int height) {
  const HWND hwnd = attachedHwnd();
  if (!hwnd || !pixels || width <= 0 || height <= 0) return;
  if (flipRecording() && !attached.periodNoted) {
    noteWindowRefreshPeriod(hwnd);
    attached.periodNoted = true;
  }
  show(hwnd, nullptr, PlacedFrame{pixels, width, height, attached.x, attached.y}, true);
}

void win32Repaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PlacedFrame frame;
  const Win32Window* w = win32WindowFromHwnd(hwnd);
  if (w && w->handle == attached.window) {
    frame.pixels = screenPixels(&frame.width, &frame.height);
    frame.x = attached.x;
    frame.y = attached.y;
  }
  if (w && w->handle == attached.window && attached.d3d) {
    EndPaint(hwnd, &ps);
    show(hwnd, nullptr, frame, false);
    return;
  }
  if (dc) gdiShow(hwnd, dc, frame);
  EndPaint(hwnd, &ps);
  if (frame.pixels) logFrame(false);
}
