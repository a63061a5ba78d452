// The two ways the Win32 window system puts the back buffer on the window:
// a Direct3D 11 flip-model swap chain, and GDI when that cannot be had.
#pragma once
#include "platform/win32/win32_windows.h"

// The back buffer placed at (x, y) of the client area (below the menu bar).
struct PlacedFrame {
  const s3d::Pixel* pixels = nullptr;  // nullptr: nothing to show, all black
  int width = 0, height = 0;
  int x = 0, y = 0;
};

// The part of the frame inside a client area of areaWidth x areaHeight.
struct VisiblePart {
  int sourceX = 0, sourceY = 0, x = 0, y = 0, width = 0, height = 0;
};
VisiblePart visiblePart(const PlacedFrame& frame, int areaWidth, int areaHeight);

// Direct3D 11: a device (hardware, else WARP) and a flip-model swap chain
// for the window. False, all released, when they cannot be made.
bool d3dOpen(HWND hwnd);
void d3dClose();
// Copies the frame 1:1 into the swap chain's buffer (black around it) and
// presents with the sync interval (1 waits for the vertical blank). The
// first failure of the calls on the way (a lost device among them), S_FALSE
// when the window has no inside area, else Present's own result.
HRESULT d3dShow(HWND hwnd, const PlacedFrame& frame, unsigned syncInterval);

// GDI: SetDIBitsToDevice of the visible part, black around it.
void gdiShow(HWND hwnd, HDC dc, const PlacedFrame& frame);
