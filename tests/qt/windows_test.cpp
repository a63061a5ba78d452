// Windows of the Qt window system beyond what every window system does (the
// conformance suite): the kind of top-level openWindow makes, the menu bar
// inside it, the limits of its size and what closeWindow deletes.
#include <QMenuBar>

#include "tests/qt/qt_support.h"

using namespace s3d;

namespace {

QSize physicalSize(const QWidget* w) {
  return {qtToPhysical(w, w->width()), qtToPhysical(w, w->height())};
}

using WindowTest = QtTest;

TEST_F(WindowTest, OpensAFixedTopLevelWithTitleAndCloseBoxOnly) {
  const WindowId w = openWindow(0, 0, 640, 480, "S3D-SourceWindow");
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

// The bar as Qt lays it out sits above the screen area, which keeps the
// size asked for; the frame is the two together.
TEST_F(WindowTest, MenuBarGoesAboveTheScreenArea) {
  const WindowId w = openWindow(0, 0, 400, 300, "t");
  ASSERT_NE(createMenu(windowHandle(w)), 0);
  menuTitle("Project");
  menuItem(1, "Load Source Pic");
  QtWindow* q = qtWindow(w);
  ASSERT_TRUE(waitFor([&] { return q->screenArea->y() > 0 && q->menuBar->isVisible(); }));
  const int bar = q->menuBar->height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(q->screenArea->y(), bar);
  EXPECT_EQ(physicalSize(q->screenArea), QSize(400, 300));
  EXPECT_EQ(physicalSize(q->frame), QSize(400, 300 + bar));
  resizeWindow(w, kKeepPosition, kKeepPosition, 250, 120);
  ASSERT_TRUE(waitFor([&] { return physicalSize(q->screenArea) == QSize(250, 120); }));
  EXPECT_EQ(q->screenArea->y(), q->menuBar->height());
}

TEST_F(WindowTest, SizesOutsideWhatAWindowCanBeAreCut) {
  const WindowId w = openWindow(0, 0, -5, 0, "t");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(physicalSize(qtWindow(w)->frame), QSize(1, 1));
  resizeWindow(w, kKeepPosition, kKeepPosition, 1 << 30, 50);
  EXPECT_EQ(physicalSize(qtWindow(w)->frame), QSize(16384, 50));
}

TEST_F(WindowTest, ClosedWindowDeletesItsFrame) {
  const WindowId w = openWindow(0, 0, 100, 100, "t");
  QPointer<QMainWindow> frame = qtWindow(w)->frame;
  closeWindow(w);
  EXPECT_TRUE(frame.isNull());
  EXPECT_EQ(qtWindow(w), nullptr);
}

}  // namespace
