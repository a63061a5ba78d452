// Win32 window system: the two steps of a flip that belong to the window
// system, and the repaint. The back buffer is shown 1:1 in physical pixels
// at the screen's offset in the client area, clipped, black around it.
// Main path: a Direct3D 11 flip-model swap chain presented with sync
// interval 1, so the system waits for the vertical blank inside Present.
// GDI after a wait for the vertical blank (present_vblank.h) when no device
// or swap chain can be made on a window that never had one, or with
// S3D_NO_D3D=1: once a window had a flip-model present, GDI cannot draw on
// it any more.
//
// A failed present, resize or buffer (a driver update, a GPU reset, an
// unplugged GPU) releases every Direct3D object and makes them again on the
// same window, hardware first, then WARP. While that fails, it is tried
// again after a back-off that doubles up to a few seconds, the flips go on
// paced by the vertical-blank wait and are not shown, and the failure is
// said once on standard error and in the flip report.
//
// Nothing is drawn or presented while the window is minimised or hidden;
// such flips are paced by the vertical-blank wait and counted as not shown.
//
// A repaint (WM_PAINT) presents only when the loop is not flipping: a
// present in between would show a half-frame twice and swap the eyes.
//
// While a flip report is recorded (--flip-report), both paths tell it the
// display mode's refresh rate and the Direct3D path hands over the swap
// chain's frame statistics. The GDI path has none: the system does not say
// on which refresh a GDI drawing reached the display.
//
// Every frame shown goes into the frame log (S3D_FLIP_LOG,
// platform/shared/frame_log.h) as d3d11 or gdi.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/diagnostics.h"
#include "platform/flip_timing.h"
#include "platform/shared/frame_log.h"
#include "platform/win32/present.h"
#include "platform/win32/present_calls.h"
#include "platform/win32/present_statistics.h"
#include "platform/win32/present_vblank.h"

using namespace s3d;

namespace {

enum class Path { None, Direct3D, Gdi };

// The first wait after a failed re-creation, and the longest.
constexpr ULONGLONG kFirstBackOff = 250;
constexpr ULONGLONG kLongestBackOff = 4000;
// A repaint this soon after a flip leaves the showing to the next flip.
constexpr ULONGLONG kFlipping = 100;

struct Attachment {
  WindowId window = 0;
  int x = 0, y = 0;
  Path path = Path::None;  // None: Direct3D wanted, but nothing made now
  ULONGLONG nextTry = 0;   // the next re-creation not before this time
  ULONGLONG backOff = 0;   // the wait after the next failed one; 0: none yet
  ULONGLONG lastFlip = 0;  // when the last flip was presented; 0: none
  bool periodNoted = false;  // the display's rate told to the flip report
  VblankWaits waits;
  VblankWait waitNoted = VblankWait::None;
} attached;

bool d3dWanted() {
  const char* off = std::getenv("S3D_NO_D3D");
  return !(off && *off && std::string(off) != "0");
}

HWND attachedHwnd() {
  const Win32Window* w = win32Window(attached.window);
  return w ? w->hwnd : nullptr;
}

std::string resultName(HRESULT result) {
  switch (result) {
    case DXGI_ERROR_DEVICE_REMOVED:
      return "DXGI_ERROR_DEVICE_REMOVED";
    case DXGI_ERROR_DEVICE_RESET:
      return "DXGI_ERROR_DEVICE_RESET";
    case DXGI_ERROR_DEVICE_HUNG:
      return "DXGI_ERROR_DEVICE_HUNG";
    case DXGI_ERROR_INVALID_CALL:
      return "DXGI_ERROR_INVALID_CALL";
    case E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    default: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
      return hex;
    }
  }
}

// Said once in the process: stderr and the flip report.
void tellNothingMade(HRESULT why) {
  static bool told = false;
  if (told) return;
  told = true;
  const std::string text = "Direct3D: " + resultName(why) +
                           "; no device can be made on the window, frames are not shown until one can";
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  notePresentProblem(text.c_str());
}

// Makes the device and swap chain on the attached window.
bool openDirect3D(Win32Window* w) {
  if (!d3dOpen(w->hwnd)) return false;
  w->hadFlipModel = true;
  attached.path = Path::Direct3D;
  return true;
}

// Makes Direct3D again when the back-off allows; each try, made or not,
// lengthens the wait before the next, until a frame is shown again.
bool remake(Win32Window* w, HRESULT why) {
  const ULONGLONG now = presentCalls().milliseconds();
  if (now < attached.nextTry) return false;
  attached.backOff = attached.backOff ? std::min(2 * attached.backOff, kLongestBackOff) : kFirstBackOff;
  attached.nextTry = now + attached.backOff;
  if (openDirect3D(w)) return true;
  tellNothingMade(why);
  return false;
}

// Shows the frame through Direct3D; after a failure everything is released
// and made again (when the back-off allows) and the frame shown through the
// new swap chain. True when it was presented.
bool showDirect3D(Win32Window* w, const PlacedFrame& frame, unsigned syncInterval) {
  static HRESULT lastFailure = DXGI_ERROR_DEVICE_REMOVED;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attached.path != Path::Direct3D && !remake(w, lastFailure)) return false;
    const HRESULT shown = d3dShow(w->hwnd, frame, syncInterval);
    if (SUCCEEDED(shown)) {
      if (shown == DXGI_STATUS_OCCLUDED || shown == S_FALSE) return false;
      attached.backOff = 0;
      return true;
    }
    lastFailure = shown;
    d3dClose();
    attached.path = Path::None;
  }
  return false;
}

// Whether anything of the window can be seen.
bool showing(HWND hwnd) {
  if (IsIconic(hwnd) || !IsWindowVisible(hwnd)) return false;
  RECT client{};
  return GetClientRect(hwnd, &client) && client.right > 0 && client.bottom > 0;
}

void waitForVerticalBlank(HWND hwnd) {
  const VblankWait used = waitForVerticalBlank(attached.waits, hwnd);
  if (used != attached.waitNoted && flipRecording()) {
    noteVerticalBlankWait(vblankWaitName(used));
    attached.waitNoted = used;
  }
}

// Shows the frame on the attached window; true when it reached the window.
bool show(Win32Window* w, HDC paintDc, const PlacedFrame& frame, bool present) {
  if (!showing(w->hwnd)) return false;
  bool shown = false;
  if (attached.path == Path::Gdi) {
    HDC dc = paintDc ? paintDc : GetDC(w->hwnd);
    if (!dc) return false;
    presentCalls().gdiDraw(w->hwnd, dc, frame);
    if (!paintDc) ReleaseDC(w->hwnd, dc);
    // Wine puts a window's GDI drawing on the X screen only when the thread
    // next peeks at its message queue, and the two flips of a loop
    // iteration come without a peek between them: only the second ever
    // showed. A peek that matches no message (WM_NULL is never posted)
    // and takes none; a zero-time MsgWaitForMultipleObjectsEx is not
    // enough. Windows' compositor takes the drawing without it.
    if (present) {
      MSG none;
      PeekMessageA(&none, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE);
    }
    shown = true;
  } else {
    shown = showDirect3D(w, frame, 1);
  }
  if (shown && frame.pixels) logFrameDrawn(attached.path == Path::Gdi ? "gdi" : "d3d11", present);
  if (shown && present && flipRecording()) notePresentationPath("Win32", attached.path == Path::Gdi ? "GDI" : "Direct3D 11");
  return shown;
}

}  // namespace

void win32ForgetScreen(WindowId window) {
  if (window != attached.window) return;
  d3dClose();
  closeVerticalBlankWaits();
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
  if (!d3dWanted()) {
    attached.path = w->hadFlipModel ? Path::None : Path::Gdi;
  } else if (!openDirect3D(w)) {
    // GDI only where no flip-model present ever was; else made again later.
    attached.path = w->hadFlipModel ? Path::None : Path::Gdi;
    if (attached.path == Path::None) remake(w, DXGI_ERROR_DEVICE_REMOVED);
  }
  if (previous && previous != w->hwnd) InvalidateRect(previous, nullptr, FALSE);
  InvalidateRect(w->hwnd, nullptr, FALSE);
  return true;
}

void backendDetachScreen() {
  const HWND previous = attachedHwnd();
  win32ForgetScreen(attached.window);
  if (previous) InvalidateRect(previous, nullptr, FALSE);
}

// The Direct3D path waits inside Present (sync interval 1); GDI waits here.
void backendWaitForVerticalBlank() {
  const HWND hwnd = attachedHwnd();
  if (hwnd && attached.path == Path::Gdi) waitForVerticalBlank(hwnd);
}

void backendPresent(const Pixel* pixels, int width, int height) {
  Win32Window* w = win32Window(attached.window);
  if (!w || !w->hwnd || !pixels || width <= 0 || height <= 0) return;
  if (flipRecording() && !attached.periodNoted) {
    noteWindowRefreshPeriod(w->hwnd);
    attached.periodNoted = true;
  }
  attached.lastFlip = presentCalls().milliseconds();
  if (show(w, nullptr, PlacedFrame{pixels, width, height, attached.x, attached.y}, true)) return;
  noteFlipNotShown();
  // Nothing waited for the display: the wait keeps the flips at its pace.
  if (attached.path != Path::Gdi) waitForVerticalBlank(w->hwnd);
}

void win32Repaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Win32Window* w = win32WindowFromHwnd(hwnd);
  if (!w || w->handle != attached.window) {
    // Black, where GDI still can draw.
    if (dc && !(w && w->hadFlipModel)) presentCalls().gdiDraw(hwnd, dc, PlacedFrame{});
    EndPaint(hwnd, &ps);
    return;
  }
  PlacedFrame frame;
  frame.pixels = screenPixels(&frame.width, &frame.height);
  frame.x = attached.x;
  frame.y = attached.y;
  if (attached.path == Path::Gdi) {
    if (dc) show(w, dc, frame, false);
    EndPaint(hwnd, &ps);
    return;
  }
  EndPaint(hwnd, &ps);
  // The flip model keeps showing the last present; while the loop flips,
  // the next flip shows the window's new state in its turn.
  const ULONGLONG now = presentCalls().milliseconds();
  if (attached.lastFlip != 0 && now - attached.lastFlip < kFlipping) return;
  show(w, nullptr, frame, false);
}
