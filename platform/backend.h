// Where the shared drawing core and a window-system realisation meet. The
// core owns the back buffer; the realisation only shows it. The backend*
// verbs below are realised by the window system, except backendBackBuffer,
// which the core gives the window system.
#pragma once
#include "platform/types.h"

// The screen opens in this window, its buffer shown at (offsetX, offsetY) of
// the client area below the menu bar. False when the window is unknown.
bool backendAttachScreen(s3d::NativeWindow window, int offsetX, int offsetY);
void backendDetachScreen();
// Step 2 of a flip: wait for the display's vertical blank where it can be
// had; returns at once where it cannot.
void backendWaitForVerticalBlank();
// Step 3 of a flip: copy the whole buffer 1:1 to the client area, clipped.
void backendPresent(const s3d::Pixel* pixels, int width, int height);

// The back buffer as it stands, every quad drawn so far in it, for a
// repaint the window system asks for between flips; nullptr with no screen.
// Row stride is width. Realised by the core.
const s3d::Pixel* backendBackBuffer(int* width, int* height);
