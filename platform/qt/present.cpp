// Qt window system: the screen area below the menu bar and the two steps of
// a flip that belong to the window system. The back buffer is shown 1:1 in
// physical pixels at the screen's offset, clipped to the area; the rest of
// the area is black. With an OpenGL context the area is a GL surface
// (present_gl.cpp); otherwise, or with S3D_NO_GL=1, or on the offscreen
// platform, a raster widget painted with QPainter (present_raster.cpp).
//
// Every frame of the screen actually drawn to the window goes into the frame
// log (S3D_FLIP_LOG, platform/shared/frame_log.h) as gl or raster.
#include "platform/qt/present.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/flip_timing.h"
#include "platform/qt/present_feedback.h"
#include "platform/qt/present_gl.h"
#include "platform/qt/present_sync.h"
#include "platform/qt/qt_windows.h"
#include "platform/shared/frame_log.h"
#include "platform/timing.h"

using namespace s3d;

namespace {

// The window the screen is shown in, and the buffer's offset in its area.
struct Attachment {
  WindowId window = 0;
  int x = 0, y = 0;
  // The buffer being presented right now; otherwise the core's back buffer.
  const Pixel* presenting = nullptr;
  int presentingWidth = 0, presentingHeight = 0;
  bool rasterWaitTold = false;  // in the flip report of this screen
} attached;

// At the display's frame rate the raster path flips as fast as it draws:
// QPainter has no wait for the display's refresh.
const char* const kRasterCannotWait =
    "raster path: no wait for the display's refresh, so --frame-rate display flips as fast as the frames are "
    "drawn (OpenGL waits for the refresh)";

void tellRasterCannotWait(const QtWindow& w) {
  if (w.glSurface || frameRate() != kFrameRateDisplay) return;
  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr, "s3dtool: %s\n", kRasterCannotWait);
    std::fflush(stderr);
  }
  if (flipRecording() && !attached.rasterWaitTold) {
    attached.rasterWaitTold = true;
    notePresentProblem(kRasterCannotWait);
  }
}

// The window system as the report names it: Qt and its platform plugin.
const char* windowSystemName() {
  static const std::string name = [] {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return std::string("Qt X11");
    if (platform == QLatin1String("wayland")) return std::string("Qt Wayland");
    return "Qt " + platform.toStdString();
  }();
  return name.c_str();
}

void refresh(WindowId window) {
  QtWindow* w = qtWindow(window);
  if (!w || !w->screenArea) return;
  if (w->glSurface) w->glSurface->renderNow();
  else w->screenArea->repaint();
}

}  // namespace

namespace qtpresent {

FrameView frameFor(WindowId owner) {
  FrameView f;
  if (owner == 0 || owner != attached.window) return f;
  if (attached.presenting) return {attached.presenting, attached.presentingWidth, attached.presentingHeight};
  f.pixels = backendBackBuffer(&f.width, &f.height);
  if (!f.pixels || f.width <= 0 || f.height <= 0) return FrameView{};
  return f;
}

Visible visiblePart(int areaWidth, int areaHeight, const FrameView& frame) {
  return ::visiblePart(PlacedFrame{frame.pixels, frame.width, frame.height, attached.x, attached.y}, areaWidth,
                       areaHeight);
}

bool presentingNow() { return attached.presenting != nullptr; }

int physicalSize(int logical, double ratio) {
  return static_cast<int>(std::lround(logical * ratio));
}

void logFrame(bool openGl) { logFrameDrawn(openGl ? "gl" : "raster", attached.presenting != nullptr); }

}  // namespace qtpresent

bool qtUsesOpenGl() {
  static const bool use = QGuiApplication::instance() && qtOpenGlWanted();
  return use;
}

QWidget* qtMakeScreenArea(QtWindow& window, QWidget* parent) {
  if (qtUsesOpenGl()) {
    auto* surface = new GlSurface(window.handle);
    QWidget* container = QWidget::createWindowContainer(surface, parent);
    container->setFocusPolicy(Qt::ClickFocus);
    window.glSurface = surface;  // owned by the container
    return container;
  }
  return qtpresent::makeRasterView(window.handle, parent);
}

void qtForgetScreen(WindowId window) {
  if (window == attached.window) attached = Attachment{};
}

bool backendAttachScreen(NativeWindow native, int offsetX, int offsetY) {
  QtWindow* w = qtWindowFromNative(native);
  if (!w) return false;
  const WindowId previous = attached.window;
  attached = Attachment{};
  attached.window = w->handle;
  attached.x = offsetX;
  attached.y = offsetY;
  tellRasterCannotWait(*w);
  if (previous != w->handle) refresh(previous);
  return true;
}

void backendDetachScreen() {
  const WindowId previous = attached.window;
  attached = Attachment{};
  refresh(previous);
}

// The OpenGL path waits inside the buffer swap of backendPresent (swap
// interval 1), where the driver knows the vertical blank; on Wayland the
// swap waits for the compositor's frame. The raster path has no way to wait.
void backendWaitForVerticalBlank() {}

void backendPresent(const Pixel* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || !qtWindow(attached.window)) return;
  attached.presenting = pixels;
  attached.presentingWidth = width;
  attached.presentingHeight = height;
  QtWindow* w = qtWindow(attached.window);
  if (flipRecording()) {
    qtNoteScreenRate(w->screenArea);
    notePresentationPath(windowSystemName(), w->glSurface ? "OpenGL" : "raster");
  }
  tellRasterCannotWait(*w);
  // The raster view is painted into the frame's own surface; an OpenGL
  // surface asks for its feedback right before its swap.
  if (!w->glSurface && w->frame) qtAskPresentFeedback(w->frame->windowHandle());
  // The loop does not return to Qt between the two flips of a frame, so the
  // frame is drawn and shown here, not merely scheduled.
  refresh(attached.window);
  attached.presenting = nullptr;
  if (flipRecording()) qtCollectPresentFeedback(false);
}
