// The flip report names the window system and the path the presents took:
// on Qt's offscreen platform, the raster view.
#include <QTemporaryDir>

#include "platform/flip_report.h"
#include "platform/screen.h"
#include "tests/flip_report_support.h"
#include "tests/qt/qt_support.h"

using namespace s3d;

namespace {

using FlipRun = QtTest;

TEST_F(FlipRun, ReportNamesTheWindowSystemAndPath) {
  // Removed with both report files in it when the test returns, also when an ASSERT leaves early.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string report = QFile::encodeName(folder.filePath("report.html")).toStdString();
  std::string reason;
  ASSERT_TRUE(startFlipReport(report, reason)) << reason;
  const WindowId w = openWindow(0, 0, 64, 48, "t");
  ASSERT_NE(openScreenInWindow(windowHandle(w), 0, 0, 64, 48, 0, 0, 0), 0);
  for (int i = 0; i < 4; ++i) {
    // i % 2 gives 0, 1, 0, 1, so each half frame is flipped twice.
    noteHalfFrame(i % 2);
    flipScreen();
  }
  // The report must be finished before its two files are read below.
  testsupport::finishFlipReportLine();
  closeScreen();
  // The five characters cut off are ".html": "report.html" becomes "report" and then
  // "report.json", the JSON written beside the page.
  const std::string json = testsupport::fileText(report.substr(0, report.size() - 5) + ".json");
  const std::string page = testsupport::fileText(report);
  EXPECT_NE(json.find(R"("window_system": "Qt offscreen", "presentation": "raster")"), std::string::npos) << json;
  EXPECT_NE(page.find("<th>window system</th><td>Qt offscreen, raster</td>"), std::string::npos);
}

}  // namespace
