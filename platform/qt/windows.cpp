// Qt window system: top-level windows with a title bar, system menu and close
// box, fixed in size. The size asked for is the screen area's, below the
// menu bar: the menu bar is added above it, so a picture shown 1:1 keeps
// its last row. Sizes and positions are physical pixels; on a scaled
// display Qt's size is rounded up to the next whole device-independent unit,
// and on X11 the window is then given its exact size in pixels. On Wayland
// the compositor places the window and a buffer is a whole number of units
// at the output's scale, so at scale 2 an odd side gets one pixel more; the
// picture stays 1:1 at the area's corner. Each window's pixel mapping is
// judged once it is shown (windows_pixel_mapping.cpp).
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/qt/present.h"
#include "platform/qt/qt_windows.h"
#include "platform/qt/windows_pixel_mapping.h"
#include "platform/qt/windows_x11.h"
#include "platform/shared/menu_bar.h"
#include "platform/shared/window_table.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

// Asking to close (close box, Alt+F4, system menu) only queues CloseEvent;
// the program decides when the window goes.
class Frame : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    queueWindowEvent(CloseEvent, 0);
  }
};

// Without a widget, the primary screen's ratio (a window opens there).
double ratioOf(const QWidget* widget) {
  const QScreen* primary = QGuiApplication::primaryScreen();
  const double r = widget ? widget->devicePixelRatioF() : (primary ? primary->devicePixelRatio() : 1.0);
  return r > 0.0 ? r : 1.0;
}

int positionToLogical(const QWidget* widget, int physical) {
  return static_cast<int>(std::lround(physical / ratioOf(widget)));
}

// The outer corner, frame included, is what is placed: move() on a window
// that exists places its inside area, so the native window is told the
// frame's position instead.
void placeFrame(QMainWindow& frame, QPoint logical) {
  if (QWindow* native = frame.windowHandle()) native->setFramePosition(logical);
  else frame.move(logical);
}

// A window opens visible, as the program expects: until the window manager
// has framed and shown it, Qt does not know where its inside area is, and
// a resize in that time would move the frame off the desktop's corner. A
// window system that never shows it costs two seconds, once.
void waitUntilShown(QMainWindow& frame) {
  QElapsedTimer waited;
  waited.start();
  while (frame.windowHandle() && !frame.windowHandle()->isExposed() && waited.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The height the frame's layout gives the menu bar at this width, in
// device-independent units (Qt's own rule: the height for the width, else
// the size hint's, within the bar's minimum and maximum); 0 without one.
int menuBarRows(const QtWindow& w, int width) {
  const QMenuBar* bar = w.menuBar;
  // A bar just set in a shown window is shown by Qt a moment later: only
  // one hidden on purpose takes no room.
  const bool hiddenOnPurpose = bar && bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (!bar || hiddenOnPurpose || bar->isWindow()) return 0;
  int rows = bar->heightForWidth(std::max(width, bar->minimumWidth()));
  if (rows < 0) rows = bar->sizeHint().height();
  return std::clamp(rows, std::max(bar->minimumHeight(), bar->minimumSizeHint().height()), bar->maximumHeight());
}

}  // namespace

// In device-independent units, rounded up, the menu bar added; then, where
// the window system allows it, in exact physical pixels.
void qtFitFrame(QtWindow& w) {
  if (!w.frame) return;
  QMainWindow& frame = *w.frame;
  const int width = qtToLogical(&frame, w.askedWidth);
  const int bar = menuBarRows(w, width);
  frame.setFixedSize(width, qtToLogical(&frame, w.askedHeight) + bar);
  // Qt takes the frame's size in its units back from the window's pixels,
  // rounded to the nearest unit, and gives the screen area what is left
  // below the bar. At a scale such as 1.75 that can come out a row short
  // of the size asked, which would hide the picture's last row: the window
  // then gets the pixel more (black below the picture), never one less.
  const auto areaAfterRounding = [&](int pixels, int above) {
    return qtToPhysical(&frame, positionToLogical(&frame, pixels) - above);
  };
  int pixelsWide = w.askedWidth, pixelsHigh = w.askedHeight + qtToPhysical(&frame, bar);
  for (int more = 0; more < 3 && areaAfterRounding(pixelsWide, 0) < w.askedWidth; ++more) ++pixelsWide;
  for (int more = 0; more < 3 && areaAfterRounding(pixelsHigh, bar) < w.askedHeight; ++more) ++pixelsHigh;
  qtSetNativeInsideSize(frame, pixelsWide, pixelsHigh);
}

QtWindow::~QtWindow() {
  // After the application object is gone its widgets may no longer be touched.
  if (frame && QApplication::instance()) delete frame.data();
}

int qtToLogical(const QWidget* widget, int physical) {
  return static_cast<int>(std::ceil(physical / ratioOf(widget) - 1e-9));
}

int qtToPhysical(const QWidget* widget, int logical) {
  return static_cast<int>(std::lround(logical * ratioOf(widget)));
}

QtWindow* qtWindow(WindowId window) { return windowRecord<QtWindow>(window); }

QtWindow* qtWindowFromNative(NativeWindow native) { return windowFromNative<QtWindow>(native); }

QtWindow* qtActiveWindow() {
  const QWidget* active = QApplication::activeWindow();
  QWindow* focus = QGuiApplication::focusWindow();
  // A surface embedded in the frame counts as the frame.
  while (focus && focus->parent()) focus = focus->parent();
  return findWindow<QtWindow>([&](const QtWindow& w) {
    return w.frame && (w.frame == active || (focus && w.frame->windowHandle() == focus));
  });
}

QWidget* qtOwnerWidget() {
  if (QtWindow* active = qtActiveWindow()) return active->frame;
  const QtWindow* first = findWindow<QtWindow>([](const QtWindow& w) { return !w.frame.isNull(); });
  return first ? first->frame.data() : nullptr;
}

WindowId openWindow(int x, int y, int width, int height, const std::string& title) {
  if (faultFires(Fault::OpenWindow)) return 0;
  if (!QApplication::instance()) return 0;  // platformStartup was not called

  auto record = std::make_unique<QtWindow>();
  QtWindow* w = record.get();
  const WindowId handle = windowTable<QtWindow>().add(std::move(record));
  if (handle == 0) return 0;
  w->handle = handle;

  auto* frame = new Frame(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Placed before the native window exists, so the position is the frame's.
  frame->move(positionToLogical(nullptr, x), positionToLogical(nullptr, y));
  frame->setWindowTitle(QString::fromLocal8Bit(title));
  w->frame = frame;
  w->screenArea = qtMakeScreenArea(*w, frame);
  frame->setCentralWidget(w->screenArea);
  w->askedWidth = clampSide(width);
  w->askedHeight = clampSide(height);
  qtFitFrame(*w);
  frame->show();
  waitUntilShown(*frame);
  // Only a window that exists can be given its size in pixels.
  qtFitFrame(*w);
  qtJudgeWindowMapping(*frame);
  return handle;
}

NativeWindow windowHandle(WindowId window) { return nativeWindowOf<QtWindow>(window); }

void closeWindow(WindowId window) {
  if (!qtWindow(window)) return;
  qtForgetScreen(window);
  forgetMenus(window);
  windowTable<QtWindow>().remove(window);
}

void closeAllWindows() { closeEveryWindow<QtWindow>(closeWindow); }

void resizeWindow(WindowId window, int x, int y, int width, int height) {
  QtWindow* w = qtWindow(window);
  if (!w || !w->frame) return;
  QPoint corner = w->frame->pos();
  if (x != kKeepPosition) corner.setX(positionToLogical(w->frame, x));
  if (y != kKeepPosition) corner.setY(positionToLogical(w->frame, y));
  w->askedWidth = clampSide(width);
  w->askedHeight = clampSide(height);
  qtFitFrame(*w);
  if (corner != w->frame->pos()) placeFrame(*w->frame, corner);
}

// The screen's available area, less what the window manager's frame (or
// Qt's own decorations on Wayland) and the menu bar take, in whole pixels
// inside it.
bool windowRoom(WindowId window, int& width, int& height) {
  QtWindow* w = qtWindow(window);
  if (!w || !w->frame) return false;
  const QMainWindow& frame = *w->frame;
  const QScreen* screen = frame.screen() ? frame.screen() : QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect work = screen->availableGeometry(), outer = frame.frameGeometry(), inner = frame.geometry();
  const int roomWidth = work.width() - (outer.width() - inner.width());
  const int roomHeight = work.height() - (outer.height() - inner.height()) - menuBarRows(*w, roomWidth);
  const double ratio = ratioOf(&frame);
  width = static_cast<int>(std::floor(roomWidth * ratio + 1e-9));
  height = static_cast<int>(std::floor(roomHeight * ratio + 1e-9));
  return width > 0 && height > 0;
}

void setWindowTitle(WindowId window, const std::string& title) {
  if (QtWindow* w = qtWindow(window); w && w->frame)
    w->frame->setWindowTitle(QString::fromLocal8Bit(title));
}

int liveWindowCount() { return windowTable<QtWindow>().live(); }
