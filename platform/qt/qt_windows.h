// Internal state of the Qt window system, shared by its files and by its own
// tests. Nothing here crosses the seam: the program sees only handles.
#pragma once
#include <QPointer>
#include <utility>
#include <vector>
#include "platform/shared/desktop_window_system.h"
#include "platform/types.h"


class GlSurface;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// One open window: the frame (title bar, menu bar, screen area) and the
// keyboard shortcuts that apply while it is the active window.
struct QtWindow {
  s3d::WindowId handle = 0;
  QPointer<QMainWindow> frame;
  QPointer<QWidget> screenArea;  // the client area below the menu bar
  QPointer<GlSurface> glSurface;  // its OpenGL surface; none on the raster path
  QPointer<QMenuBar> menuBar;
  std::vector<std::pair<int, int>> shortcuts;  // (virtual key, menu id)
  // The screen area's size last asked for, physical pixels, cut to
  // 1..kMaxPictureSide; the menu bar goes above it.
  int askedWidth = 1, askedHeight = 1;
  ~QtWindow();
};

// nullptr for 0, an unknown or a closed handle.
QtWindow* qtWindow(s3d::WindowId window);
// The live window behind a token from windowHandle(), nullptr when none.
QtWindow* qtWindowFromNative(s3d::NativeWindow native);
// The live window that is active (its frame or a surface inside it has the
// keyboard focus), nullptr when none of ours is.
QtWindow* qtActiveWindow();
// The owner of modal boxes: the active window, else the first open one.
QWidget* qtOwnerWidget();

// Physical pixels to the frame's device-independent units, rounded up so no
// requested pixel is lost, and back.
int qtToLogical(const QWidget* widget, int physical);
int qtToPhysical(const QWidget* widget, int logical);

// Sizes the frame so that the screen area is the size last asked for and
// the menu bar, as it is now, sits above it; called again whenever the
// menu bar changes.
void qtFitFrame(QtWindow& window);

