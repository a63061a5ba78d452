// The raster view paints the back buffer opaque into whatever backing store
// the window system gives it. The back buffer leaves each pixel's top byte
// 0; a backing store with an alpha channel (Wayland's) must still get
// opaque pixels, not transparent ones that the compositor would add to what
// lies below the window.
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/qt/present.h"
#include "platform/flip_report.h"
#include "platform/screen.h"
#include "platform/timing.h"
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

namespace {

// QPainter cannot wait for a refresh: at the display's frame rate the
// raster path says so once on standard error, and in the flip report.
TEST_F(PresentRaster, AtTheDisplaysFrameRateSaysItCannotWaitForARefresh) {
  if (qtUsesOpenGl()) GTEST_SKIP() << "screen areas present through OpenGL here";
  ASSERT_TRUE(setFrameRate(kFrameRateDisplay));
  const std::string report = (std::filesystem::temp_directory_path() / "s3d_qt_raster_rate.json").string();
  std::string reason;
  ASSERT_TRUE(startFlipReport(report, reason)) << reason;
  testing::internal::CaptureStderr();
  const WindowId w = openWindow(0, 0, 120, 90, "t");
  ASSERT_NE(w, 0u);
  ASSERT_NE(openScreenInWindow(windowHandle(w), 0, 0, 60, 40, 0, 0, 0), 0);
  for (int i = 0; i < 4; ++i) {
    noteHalfFrame(i % 2);
    flipScreen(1);
  }
  finishFlipReport();
  const std::string said = testing::internal::GetCapturedStderr();
  setFrameRate(kDefaultFrameRate);
  closeScreen();
  closeWindow(w);
  EXPECT_NE(said.find("s3dtool: raster path: no wait for the display's refresh"), std::string::npos) << said;
  std::ifstream in(report);
  std::stringstream json;
  json << in.rdbuf();
  EXPECT_NE(json.str().find("\"problem\": \"raster path: no wait for the display's refresh"), std::string::npos)
      << json.str().substr(0, 800);
  EXPECT_NE(json.str().find("\"frame_rate\": \"display\""), std::string::npos);
  std::filesystem::remove(report);
}

}  // namespace
