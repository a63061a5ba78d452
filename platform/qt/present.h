// Internal to the Qt window system's presentation: what the screen area's
// two kinds of surface (present_raster.cpp, present_gl.cpp) share with
// present.cpp, which holds the backend verbs.
#pragma once
#include <QtGlobal>
#include "platform/shared/visible_part.h"
#include "platform/types.h"

class QWidget;

namespace qtpresent {

// The pixels a surface shows: the buffer being presented right now, else
// the core's back buffer; none when the screen is not in this window.
struct FrameView {
  const s3d::Pixel* pixels = nullptr;
  int width = 0, height = 0;
};
FrameView frameFor(s3d::WindowId owner);

// The part of a frame that falls inside an area of areaWidth x areaHeight,
// the frame placed at the screen's offset, all in physical pixels.
using Visible = ::VisiblePart;
Visible visiblePart(int areaWidth, int areaHeight, const FrameView& frame);

// True while backendPresent draws a flip (not a repaint).
bool presentingNow();

// A logical size in physical pixels at the ratio.
int physicalSize(int logical, double ratio);

// Notes a frame drawn to the window in the frame log (S3D_FLIP_LOG).
void logFrame(bool openGl);

// The raster surface: a widget painted with QPainter (present_raster.cpp).
QWidget* makeRasterView(s3d::WindowId owner, QWidget* parent);

}  // namespace qtpresent

struct QtWindow;

// The screen area's widget (a raster view or a container of an OpenGL
// surface, which it records as the window's glSurface); created with the
// window, black until the screen is attached.
QWidget* qtMakeScreenArea(QtWindow& window, QWidget* parent);
// Forgets the window's screen, if it shows one (the window is going away).
void qtForgetScreen(s3d::WindowId window);
// True when screen areas present through OpenGL (decided once per process).
bool qtUsesOpenGl();
