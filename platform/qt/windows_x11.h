// The Qt window system's X11 part of window sizing.
#pragma once

class QWidget;

// Gives a shown window's inside area exactly width x height physical pixels
// where the window system allows it (X11); false where it does not, and the
// size in device-independent units is all there is.
bool qtSetNativeInsideSize(QWidget& frame, int width, int height);
