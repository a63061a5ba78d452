// The Win32 window system's first way to the window: a Direct3D 11
// flip-model swap chain.
#pragma once
#include "platform/shared/visible_part.h"
#include "platform/win32/win32_windows.h"

// A PlacedFrame (platform/shared/visible_part.h) is the back buffer placed at
// its offset in the client area, below the menu bar.

// Direct3D 11: a device (hardware, else WARP) and a flip-model swap chain
// for the window. False, all released, when they cannot be made.
bool d3dOpen(HWND hwnd);
void d3dClose();
// Copies the frame 1:1 into the swap chain's buffer (black around it) and
// presents with the sync interval (1 waits for the vertical blank). The
// first failure of the calls on the way (a lost device among them), S_FALSE
// when the window has no inside area, else Present's own result.
HRESULT d3dShow(HWND hwnd, const PlacedFrame& frame, unsigned syncInterval);
