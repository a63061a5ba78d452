// What a window-system realisation gives the shared drawing core. The core
// owns the back buffer; the realisation only shows it.
#pragma once
#include "platform/types.h"

// The screen opens in this window, its buffer shown at (offsetX, offsetY) of
// the client area below the menu bar. False when the window is unknown.
bool backendAttachScreen(NativeWindow window, int offsetX, int offsetY);
void backendDetachScreen();
// Step 2 of a flip: wait for the display's vertical blank where it can be
// had; returns at once where it cannot.
void backendWaitForVerticalBlank();
// Step 3 of a flip: copy the whole buffer 1:1 to the client area, clipped.
void backendPresent(const Pixel* pixels, int width, int height);
