// The flip report on Qt, where an open menu does not stop the program's
// loop: the effect goes on flipping under it, and each of those flips comes
// after an interval the menu was open in. A menu held open over many flips
// is one pause, however many flips it spans.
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

using FlipPauses = QtTest;

void flipHalfFrames(int count) {
  for (int i = 0; i < count; ++i) {
    noteHalfFrame(i % 2);
    flipScreen();
  }
}

TEST_F(FlipPauses, MenuHeldOpenOverManyFlipsIsOnePause) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string report = QFile::encodeName(folder.filePath("report.json")).toStdString();
  std::string reason;
  ASSERT_TRUE(startFlipReport(report, reason)) << reason;
  const WindowId w = openWindow(0, 0, 64, 48, "t");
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

  const auto [line, json] = testsupport::finishAndReadFlipReport(report);
  closeScreen();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(json, m, std::regex(R"re("pauses": \{"count": ([0-9]+), "seconds": ([0-9.]+), "by_kind": \{"menu": ([0-9]+))re")))
      << json;
  EXPECT_EQ(m[1].str(), "1") << "one pause, not one per flip under the menu";
  EXPECT_EQ(m[3].str(), "1");
  EXPECT_GT(std::stod(m[2]), 0.3) << "the whole time the menu was open, about 40 flips";
  EXPECT_NE(line.find("; pauses 1 ("), std::string::npos) << line;
}

}  // namespace
