// Internal state of the Win32 window system, shared by its files. Nothing
// here crosses the seam: the program sees only handles.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>
#include "platform/shared/desktop_window_system.h"
#include "platform/types.h"


// One open window: its frame with the menu bar and the keyboard shortcuts
// that apply while it is the active window.
struct Win32Window {
  s3d::WindowId handle = 0;
  HWND hwnd = nullptr;
  HMENU menuBar = nullptr;
  HACCEL accelerators = nullptr;  // made from `shortcuts`
  std::vector<ACCEL> shortcuts;
  // A flip-model swap chain was made on it: GDI can no longer draw there.
  bool hadFlipModel = false;
  // The client area (below the menu bar) last asked for, kept across
  // changes of DPI and of the menu bar.
  int askedWidth = 1, askedHeight = 1;
};

// nullptr for 0, an unknown or a closed handle.
Win32Window* win32Window(s3d::WindowId window);
// The live window behind a token from windowHandle(), nullptr when none.
Win32Window* win32WindowFromNative(s3d::NativeWindow native);
// The live window whose frame is hwnd or holds it, nullptr when none.
Win32Window* win32WindowFromHwnd(HWND hwnd);
// The owner of modal boxes: the active window of ours, else the first open
// one, else none.
HWND win32OwnerWindow();

// The outer size of a window whose client area is width x height (each cut
// to 1..kMaxPictureSide) at `dpi`, with a menu bar of one row above it or
// none; with 0, or on a system without per-DPI frames, at the system's own
// frame metrics.
SIZE win32OuterSize(int width, int height, UINT dpi, bool menuBar);
// Sizes the window around the client area last asked for, with its menu
// bar as it is now; called again whenever the menu bar changes.
void win32FitFrame(Win32Window& window);
// The window's DPI; 0 where the system cannot say.
UINT win32WindowDpi(HWND hwnd);


// ShowWindow as the window system calls it; a test may play the system's
// handling of a process's first show through it.
extern BOOL(WINAPI* win32ShowWindow)(HWND, int);

// Registers the window class once; false when the system refuses it.
bool win32RegisterClass();

