// The raster view paints the back buffer opaque into whatever backing store
// the window system gives it. The back buffer leaves each pixel's top byte
// 0; a backing store with an alpha channel (Wayland's) must still get
// opaque pixels, not transparent ones that the compositor would add to what
// lies below the window.
#include <QImage>

#include "platform/qt/present.h"
#include "platform/screen.h"
#include "tests/qt/qt_support.h"

using namespace s3d;

namespace {

using PresentRaster = QtTest;

TEST_F(PresentRaster, PaintsOpaquePixelsIntoEveryKindOfBackingStore) {
  if (qtUsesOpenGl()) GTEST_SKIP() << "screen areas present through OpenGL here";
  struct Case {
    const char* name;
    QImage::Format format;
  };
  const Case cases[] = {
      {"with premultiplied alpha, as on Wayland", QImage::Format_ARGB32_Premultiplied},
      {"with plain alpha", QImage::Format_ARGB32},
      {"without alpha, as on X11", QImage::Format_RGB32},
  };
  const WindowId w = openWindow(0, 0, 120, 90, "t");
  ASSERT_NE(w, 0u);
  ASSERT_NE(openScreenInWindow(windowHandle(w), 10, 5, 60, 40, 0, 0, 0), 0);
  const QRgb colour = qRgb(200, 90, 30);
  clearScreen(rgbColour(200, 90, 30));
  QWidget* area = qtWindow(w)->screenArea;
  ASSERT_NE(area, nullptr);
  const double ratio = area->devicePixelRatioF();
  const int width = qtToPhysical(area, area->width()), height = qtToPhysical(area, area->height());
  ASSERT_GE(width, 70);
  ASSERT_GE(height, 45);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage store(width, height, c.format);
    store.setDevicePixelRatio(ratio);
    store.fill(Qt::transparent);  // a new buffer, all zero
    area->render(&store, QPoint(), QRegion(), QWidget::RenderFlags());
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= 10 && x < 70 && y >= 5 && y < 45;
        const QRgb want = inside ? colour : qRgb(0, 0, 0);
        if (store.pixel(x, y) != want && wrong++ < 4)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << store.pixel(x, y) << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
  closeScreen();
  closeWindow(w);
}

}  // namespace
