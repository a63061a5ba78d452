// Presentation of the Qt window system beyond what every window system does
// (the conformance suite, which also runs with QT_SCALE_FACTOR=2, see
// CMakeLists.txt): the screen moves with the window it is opened in, and
// the window it left goes black.
#include <QTemporaryDir>

#include "platform/screen.h"
#include "platform/sprites.h"
#include "tests/conformance/probe.h"
#include "tests/fixtures/pattern.h"
#include "tests/qt/qt_support.h"

using namespace s3d;

namespace {

class PresentTest : public QtTest {
 protected:
  void TearDown() override {
    closeScreen();
    QtTest::TearDown();
  }

  WindowId openShown(int x, int width, int height) {
    const WindowId w = openWindow(x, 0, width, height, "t");
    QtWindow* q = qtWindow(w);
    EXPECT_TRUE(waitFor([&] { return q->frame->windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    return w;
  }

  // Opens the screen in the window at the offset and draws the pattern
  // into it through the core, as the program does; not yet flipped.
  void drawIntoScreen(WindowId w, int ox, int oy, int width, int height) {
    ASSERT_NE(openScreenInWindow(windowHandle(w), ox, oy, width, height, 0, 0, 0), 0);
    const std::string path = QFile::encodeName(folder_.path()).toStdString() + "/p.bmp";
    ASSERT_TRUE(fixture::writeBmpFile(path, width, height, fixture::distinctPixel));
    const Quad quad = createQuad(loadSprite(path, kSpriteModePicture));
    ASSERT_NE(quad, 0u);
    beginQuads();
    drawQuad(quad, 0, 0, kOpaqueAlpha);
    endQuads();
    freeQuad(quad);
  }

  // Pixels of the window's area that differ from the pattern placed at
  // (ox, oy) on black (a size of 0 x 0: all black).
  static int mismatches(WindowId w, int ox, int oy, int width, int height) {
    const probe::Picture shown = probe::clientAreaShown(w);
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const int px = x - ox, py = y - oy;
        const Pixel want = px >= 0 && py >= 0 && px < width && py < height ? fixture::distinctPixel(px, py) : 0;
        if (shown.at(x, y) != want && wrong++ < 5)
          ADD_FAILURE() << "at " << x << "," << y << " got " << std::hex << shown.at(x, y) << " want " << want;
      }
    return wrong;
  }

  QTemporaryDir folder_;
};

TEST_F(PresentTest, ScreenFollowsTheWindowItIsShownIn) {
  const WindowId first = openShown(0, 60, 60);
  const WindowId second = openShown(100, 60, 60);
  drawIntoScreen(first, 0, 0, 8, 8);
  flipScreen();
  drawIntoScreen(second, 2, 2, 8, 8);
  flipScreen();
  EXPECT_EQ(mismatches(second, 2, 2, 8, 8), 0);
  EXPECT_EQ(mismatches(first, 0, 0, 0, 0), 0);

  // Once its window is closed, a flip goes nowhere and harms nothing.
  closeWindow(second);
  flipScreen();
  EXPECT_EQ(mismatches(first, 0, 0, 0, 0), 0);
}

}  // namespace
