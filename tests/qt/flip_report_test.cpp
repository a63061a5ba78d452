// The flip report on Qt. An open menu does not stop the program's loop:
// the effect goes on flipping under it, and each of those flips comes after
// an interval the menu was open in; a menu held open over many flips is one
// pause, however many flips it spans. And the report names the window
// system and the path the presents took: on Qt's offscreen platform, the
// raster view.
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <regex>

#include "platform/flip_report.h"
#include "platform/screen.h"
#include "tests/flip_report_support.h"
#include "tests/qt/qt_support.h"

using namespace s3d;

namespace {

// A report (the page, the JSON beside it) in a folder of its own, and a
// window to flip in.
class QtFlipReport : public QtTest {
 protected:
  WindowId startOnAWindow() {
    EXPECT_TRUE(folder_.isValid());
    std::string reason;
    EXPECT_TRUE(startFlipReport(page_, reason)) << reason;
    return openWindow(0, 0, 64, 48, "t");
  }
  static void flipHalfFrames(int count) {
    for (int i = 0; i < count; ++i) {
      noteHalfFrame(i % 2);
      flipScreen();
    }
  }

  QTemporaryDir folder_;
  std::string page_ = QFile::encodeName(folder_.filePath("report.html")).toStdString();
  std::string json_ = QFile::encodeName(folder_.filePath("report.json")).toStdString();
};

using FlipPauses = QtFlipReport;
using FlipRun = QtFlipReport;

TEST_F(FlipPauses, MenuHeldOpenOverManyFlipsIsOnePause) {
  const WindowId w = startOnAWindow();
  ASSERT_NE(createMenu(windowHandle(w)), 0);
  menuTitle("PictureEffect");
  menuItem(3, "No S3D");
  ASSERT_NE(openScreenInWindow(windowHandle(w), 0, 0, 64, 48, 0, 0, 0), 0);
  QMenu* menu = qtWindow(w)->menuBar->actions().at(0)->menu();
  ASSERT_NE(menu, nullptr);

  flipHalfFrames(10);
  menu->popup(QPoint(0, 0));
  ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
  flipHalfFrames(40);
  menu->hide();
  ASSERT_TRUE(waitFor([&] { return !menu->isVisible(); }));
  flipHalfFrames(10);

  const auto [line, json] = testsupport::finishAndReadFlipReport(json_);
  closeScreen();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(json, m, std::regex(R"re("pauses": \{"count": ([0-9]+), "seconds": ([0-9.]+), "by_kind": \{"menu": ([0-9]+))re")))
      << json;
  EXPECT_EQ(m[1].str(), "1") << "one pause, not one per flip under the menu";
  EXPECT_EQ(m[3].str(), "1");
  EXPECT_GT(std::stod(m[2]), 0.3) << "the whole time the menu was open, about 40 flips";
  EXPECT_NE(line.find("; pauses 1 ("), std::string::npos) << line;
}

TEST_F(FlipRun, ReportNamesTheWindowSystemAndPath) {
  const WindowId w = startOnAWindow();
  ASSERT_NE(openScreenInWindow(windowHandle(w), 0, 0, 64, 48, 0, 0, 0), 0);
  flipHalfFrames(4);
  testsupport::finishFlipReportLine();
  closeScreen();
  const std::string json = testsupport::fileText(json_), page = testsupport::fileText(page_);
  EXPECT_NE(json.find(R"("window_system": "Qt offscreen", "presentation": "raster")"), std::string::npos) << json;
  EXPECT_NE(page.find("<th>window system</th><td>Qt offscreen, raster</td>"), std::string::npos);
}

}  // namespace
