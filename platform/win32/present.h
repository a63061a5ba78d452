// The Win32 window system's presentation, as the window procedure and the
// window's end call it.
#pragma once
#include "platform/win32/win32_windows.h"

// Paints the window from the current back buffer (WM_PAINT).
void win32Repaint(HWND hwnd);
// Forgets the window's screen (the window is going away).
void win32ForgetScreen(s3d::WindowId window);
