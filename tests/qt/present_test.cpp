// Presentation of the Qt window system: the core's back buffer shown 1:1 in
// physical pixels at its offset below the menu bar, clipped to the area,
// black elsewhere, already on show when the flip returns, and shown again
// from the back buffer when the window repaints. Also run with
// QT_SCALE_FACTOR=2 (see CMakeLists.txt), where the offscreen platform's own
// window grab is not in physical pixels, so the area's rendering is read.
#include <QMenuBar>
#include <QTemporaryDir>
#include <fstream>
#include <vector>

#include "platform/screen.h"
#include "platform/sprites.h"
#include "tests/qt/qt_support.h"

namespace {

// Every pixel differs from its neighbours and none is black (the sprite's
// transparent colour).
std::vector<Pixel> pattern(int width, int height) {
  std::vector<Pixel> p(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p[static_cast<std::size_t>(y) * width + x] =
          (Pixel(20 + 7 * x % 230) << 16) | (Pixel(30 + 11 * y % 220) << 8) | Pixel(1 + (x + y) % 250);
  return p;
}

// A 24-bit bottom-up BMP of the pixels.
void writeBmp(const std::string& path, const std::vector<Pixel>& pixels, int width, int height) {
  const int row = (width * 3 + 3) & ~3;
  std::vector<unsigned char> b(54 + static_cast<std::size_t>(row) * height, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Pixel p = pixels[static_cast<std::size_t>(y) * width + x];
      const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * row + x * 3;
      b[at] = p & 255;
      b[at + 1] = (p >> 8) & 255;
      b[at + 2] = (p >> 16) & 255;
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

class PresentTest : public QtTest {
 protected:
  void TearDown() override {
    closeScreen();
    QtTest::TearDown();
  }

  Window openShown(int x, int width, int height, bool withMenu) {
    const Window w = openWindow(x, 0, width, height, "t");
    if (withMenu) {
      createMenu(windowHandle(w));
      menuTitle("Project");
      menuItem(1, "Load Source Pic");
    }
    QtWindow* q = qtWindow(w);
    EXPECT_TRUE(waitFor([&] { return q->frame->windowHandle()->isExposed(); }));
    EXPECT_TRUE(waitFor([&] { return !withMenu || q->screenArea->y() > 0; }));
    QCoreApplication::processEvents();
    return w;
  }

  // Opens the screen in the window at the offset and draws the buffer into
  // it through the core, as the program does; not yet flipped.
  void drawIntoScreen(Window w, int ox, int oy, const std::vector<Pixel>& buffer, int width, int height) {
    ASSERT_NE(openScreenInWindow(windowHandle(w), ox, oy, width, height, 0, 0, 0), 0);
    const std::string path = QFile::encodeName(folder_.path()).toStdString() + "/p.bmp";
    writeBmp(path, buffer, width, height);
    const Sprite sprite = loadSprite(path, 5);
    const Quad quad = createQuad(sprite);
    ASSERT_NE(quad, 0u);
    beginQuads();
    drawQuad(quad, 0, 0, 255);
    endQuads();
    freeQuad(quad);
  }

  // The screen area as shown, in physical pixels.
  static QImage shownArea(Window w) {
    QtWindow* q = qtWindow(w);
    const QPoint at = q->screenArea->mapTo(q->frame, QPoint(0, 0));
    const QRect area(qtToPhysical(q->frame, at.x()), qtToPhysical(q->frame, at.y()),
                     qtToPhysical(q->frame, q->screenArea->width()),
                     qtToPhysical(q->frame, q->screenArea->height()));
    if (q->frame->devicePixelRatioF() != 1.0)
      return q->screenArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = shownImage(q->frame);
    EXPECT_EQ(whole.size(), QSize(qtToPhysical(q->frame, q->frame->width()),
                                  qtToPhysical(q->frame, q->frame->height())));
    return whole.copy(area);
  }

  // Compares the whole area with the buffer placed at (ox, oy).
  static int mismatches(const QImage& shown, const std::vector<Pixel>& buffer, int width, int height,
                        int ox, int oy) {
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const int bx = x - ox, by = y - oy;
        const Pixel expected = (bx >= 0 && by >= 0 && bx < width && by < height)
                                   ? buffer[static_cast<std::size_t>(by) * width + bx]
                                   : 0;
        const Pixel got = shown.pixel(x, y) & 0xFFFFFFu;
        if (got != expected && wrong++ < 5)
          ADD_FAILURE() << "at " << x << "," << y << " got " << std::hex << got << " want " << expected;
      }
    }
    return wrong;
  }

  QTemporaryDir folder_;
};

TEST_F(PresentTest, FlipShowsTheBufferOneToOneAtItsOffsetBeforeReturning) {
  struct Case {
    int ox, oy;
    bool withMenu;
  };
  const Case cases[] = {{3, 2, true}, {0, 0, true}, {-2, -1, true}, {5, 4, false}};
  const int bw = 9, bh = 6;
  const std::vector<Pixel> buffer = pattern(bw, bh);
  for (const Case& c : cases) {
    const Window w = openShown(0, 120, 90, c.withMenu);
    drawIntoScreen(w, c.ox, c.oy, buffer, bw, bh);
    flipScreen();
    // No event processing in between: the frame must already be on show.
    const QImage shown = shownArea(w);
    EXPECT_EQ(qtWindow(w)->screenArea->y() > 0, c.withMenu);
    EXPECT_EQ(shown.width(), 120);
    EXPECT_EQ(mismatches(shown, buffer, bw, bh, c.ox, c.oy), 0) << c.ox << "," << c.oy;
    closeScreen();
    closeWindow(w);
  }
}

TEST_F(PresentTest, BufferLargerThanTheAreaIsClipped) {
  const int bw = 150, bh = 120;
  const std::vector<Pixel> buffer = pattern(bw, bh);
  const Window w = openShown(0, 64, 48, true);
  drawIntoScreen(w, 1, 1, buffer, bw, bh);
  flipScreen();
  const QImage shown = shownArea(w);
  EXPECT_EQ(shown.width(), 64);
  EXPECT_EQ(mismatches(shown, buffer, bw, bh, 1, 1), 0);
}

TEST_F(PresentTest, RepaintShowsTheBackBufferAsItIsNow) {
  const std::vector<Pixel> buffer = pattern(40, 30);
  const Window w = openShown(0, 100, 80, true);
  drawIntoScreen(w, 0, 0, buffer, 40, 30);
  flipScreen();
  clearScreen(rgbColour(10, 40, 200));  // drawn, not flipped: a repaint shows it
  const std::vector<Pixel> blue(40 * 30, 0x0A28C8);

  // Hidden and shown again: the area is painted afresh from the back buffer.
  QtWindow* q = qtWindow(w);
  q->frame->hide();
  q->frame->show();
  ASSERT_TRUE(waitFor([&] { return q->frame->windowHandle()->isExposed(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(mismatches(shownArea(w), blue, 40, 30, 0, 0), 0);

  closeScreen();
  EXPECT_EQ(mismatches(shownArea(w), {}, 0, 0, 0, 0), 0) << "black without a screen";
}

TEST_F(PresentTest, ScreenFollowsTheWindowItIsShownIn) {
  const std::vector<Pixel> buffer = pattern(8, 8);
  const Window first = openShown(0, 60, 60, false);
  const Window second = openShown(100, 60, 60, false);
  drawIntoScreen(first, 0, 0, buffer, 8, 8);
  flipScreen();
  drawIntoScreen(second, 2, 2, buffer, 8, 8);
  flipScreen();
  EXPECT_EQ(mismatches(shownArea(second), buffer, 8, 8, 2, 2), 0);
  EXPECT_EQ(mismatches(shownArea(first), {}, 0, 0, 0, 0), 0);

  // Once its window is closed, a flip goes nowhere and harms nothing.
  closeWindow(second);
  flipScreen();
  EXPECT_EQ(mismatches(shownArea(first), {}, 0, 0, 0, 0), 0);
}

// Straight to the window system, so read back at scale 1 only.
using BackendPresentTest = PresentTest;

TEST_F(BackendPresentTest, WithoutAScreenOrWithABadBufferNothingIsShown) {
  const std::vector<Pixel> buffer = pattern(4, 4);
  backendPresent(buffer.data(), 4, 4);  // nothing attached
  const Window w = openShown(0, 40, 40, false);
  ASSERT_TRUE(backendAttachScreen(windowHandle(w), 0, 0));
  backendPresent(nullptr, 4, 4);
  backendPresent(buffer.data(), 0, 4);
  backendPresent(buffer.data(), 4, -1);
  EXPECT_EQ(mismatches(shownArea(w), {}, 0, 0, 0, 0), 0);
  backendPresent(buffer.data(), 4, 4);
  EXPECT_EQ(mismatches(shownArea(w), buffer, 4, 4, 0, 0), 0);
}

}  // namespace
