// The Win32 window system's way to the window when Direct3D cannot be had:
// GDI.
#pragma once
#include "platform/shared/visible_part.h"
#include "platform/win32/win32_windows.h"

// A PlacedFrame (platform/shared/visible_part.h) is the back buffer placed at
// its offset in the client area, below the menu bar.

// GDI: SetDIBitsToDevice of the visible part, black around it.
void gdiShow(HWND hwnd, HDC dc, const PlacedFrame& frame);
