// Windows of the Qt window system: what openWindow makes, how resizeWindow
// and setWindowTitle change it, and what is left after closeWindow.
#include <QMenuBar>

#include "tests/qt/qt_support.h"

namespace {

QSize physicalSize(const QWidget* w) {
  return {qtToPhysical(w, w->width()), qtToPhysical(w, w->height())};
}

using WindowTest = QtTest;

TEST_F(WindowTest, OpensAFixedTopLevelWithTitleAndCloseBoxOnly) {
  const Window w = openWindow(0, 0, 640, 480, "S3D-SourceWindow");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(liveWindowCount(), 1);
  QMainWindow* frame = qtWindow(w)->frame;
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isWindow());
  EXPECT_EQ(frame->windowTitle(), "S3D-SourceWindow");
  EXPECT_EQ(frame->pos(), QPoint(0, 0));
  EXPECT_EQ(physicalSize(frame), QSize(640, 480));
  EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "no sizing border";

  const Qt::WindowFlags flags = frame->windowFlags();
  for (Qt::WindowType wanted : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
    EXPECT_TRUE(flags.testFlag(wanted)) << wanted;
  for (Qt::WindowType unwanted : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
    EXPECT_FALSE(flags.testFlag(unwanted)) << unwanted;
}

TEST_F(WindowTest, MenuBarTakesItsHeightFromTheInsideArea) {
  const Window w = openWindow(0, 0, 400, 300, "t");
  ASSERT_NE(createMenu(windowHandle(w)), 0);
  menuTitle("Project");
  menuItem(1, "Load Source Pic");
  QtWindow* q = qtWindow(w);
  ASSERT_TRUE(waitFor([&] { return q->screenArea->y() > 0; }));
  const int bar = q->menuBar->height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(physicalSize(q->frame), QSize(400, 300));
  EXPECT_EQ(q->screenArea->y(), bar);
  EXPECT_EQ(q->screenArea->height(), q->frame->height() - bar);
  EXPECT_EQ(q->screenArea->width(), q->frame->width());
}

TEST_F(WindowTest, ResizeKeepsEachCoordinateGivenAsMinus65535) {
  struct Case {
    int x, y;
    QPoint expected;
  };
  const Case cases[] = {
      {-65535, -65535, {30, 40}},
      {-65535, 7, {30, 7}},
      {9, -65535, {9, 40}},
      {0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const Window w = openWindow(30, 40, 200, 100, "t");
    resizeWindow(w, c.x, c.y, 321, 123);
    QMainWindow* frame = qtWindow(w)->frame;
    // The window system reports a move back later; let it.
    waitFor([&] { return frame->pos() == c.expected; });
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->pos(), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(physicalSize(frame), QSize(321, 123));
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    closeWindow(w);
  }
}

TEST_F(WindowTest, SizesOutsideWhatAWindowCanBeAreCut) {
  const Window w = openWindow(0, 0, -5, 0, "t");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(physicalSize(qtWindow(w)->frame), QSize(1, 1));
  resizeWindow(w, -65535, -65535, 1 << 30, 50);
  EXPECT_EQ(physicalSize(qtWindow(w)->frame), QSize(16384, 50));
}

TEST_F(WindowTest, TitleChanges) {
  const Window w = openWindow(0, 0, 100, 100, "first");
  setWindowTitle(w, "S3D-SourceWindow 716x538");
  EXPECT_EQ(qtWindow(w)->frame->windowTitle(), "S3D-SourceWindow 716x538");
}

TEST_F(WindowTest, ClosedWindowIsGoneAndItsHandleStaysDead) {
  const Window w = openWindow(0, 0, 100, 100, "t");
  QPointer<QMainWindow> frame = qtWindow(w)->frame;
  EXPECT_NE(windowHandle(w), 0u);
  closeWindow(w);
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_TRUE(frame.isNull());
  EXPECT_EQ(windowHandle(w), 0u);
  // Operations on the dead handle do nothing.
  resizeWindow(w, 0, 0, 10, 10);
  setWindowTitle(w, "x");
  closeWindow(w);
  EXPECT_EQ(addKeyboardShortcut(w, 107, 9), 0);
  const Window again = openWindow(0, 0, 100, 100, "t");
  EXPECT_NE(again, w);
  EXPECT_EQ(qtWindow(w), nullptr);
}

TEST_F(WindowTest, CloseAllWindowsClosesEveryOne) {
  openWindow(0, 0, 100, 100, "a");
  openWindow(10, 10, 100, 100, "b");
  EXPECT_EQ(liveWindowCount(), 2);
  closeAllWindows();
  EXPECT_EQ(liveWindowCount(), 0);
}

TEST_F(WindowTest, InjectedFaultMakesNoWindow) {
  injectFault(Fault::OpenWindow, 0, 1);
  EXPECT_EQ(openWindow(0, 0, 100, 100, "t"), 0u);
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_NE(openWindow(0, 0, 100, 100, "t"), 0u);
}

TEST_F(WindowTest, BadTokensNameNoWindow) {
  EXPECT_EQ(windowHandle(0), 0u);
  EXPECT_EQ(createMenu(0), 0);
  EXPECT_EQ(createMenu(NativeWindow{1} << 40), 0);
  EXPECT_FALSE(backendAttachScreen(0, 0, 0));
  EXPECT_FALSE(backendAttachScreen(12345, 0, 0));
}

}  // namespace
