// The program's own pauses in the flip report: the time with no drawing
// effect is a pause that ends with the plain picture a drawing effect shows
// first, so neither the wait nor the effect's first flips are judged.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app_support.h"
#include "flip_report_support.h"
#include "platform/flip_report.h"

using namespace s3d;

namespace {

using testsupport::fileText;
using testsupport::ProgramTest;

TEST_F(ProgramTest, TimeWithoutADrawingEffectIsAPause) {
  writeDemo(64, 48);
  writeRaster(64, 48, testsupport::distinctPixel);
  std::string reason;
  ASSERT_TRUE(startFlipReport(path("r.html"), reason)) << reason;
  const auto idle = [] {
    for (int i = 0; i < 3; ++i) headless::queueEvent(0);
  };
  const auto drawing = [] {
    for (int i = 0; i < 6; ++i) headless::queueAction([] {});
  };
  idle();
  headless::queueMenu(MenuOnePixVScan);
  drawing();
  headless::queueMenu(MenuNoS3D);  // the plain picture: nothing drawn after it
  idle();
  headless::queueMenu(MenuAquaContur);
  drawing();
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  testsupport::finishFlipReportLine();
  const std::string json = fileText(path("r.json"));

  // The plain pictures are the flips without a half-frame: the start-up's,
  // one per effect chosen. Those a drawing effect shows after a time with
  // none are the pauses; No S3D's came while an effect still drew.
  std::vector<std::string> plain;
  const std::regex flip(R"re(\n    \[([0-9.]+), (null|0|1), )re");
  int number = 0;
  for (std::sregex_iterator m(json.begin(), json.end(), flip), end; m != end; ++m, ++number)
    if ((*m)[2] == "null") plain.push_back(std::to_string(number));
  ASSERT_EQ(plain.size(), 4u) << json;
  const std::string pauses = json.substr(json.find("\"pauses\": "));
  std::vector<std::string> paused;
  const std::regex event(R"re(\{"flip": (\d+), "time_s": [0-9.]+, "seconds": [0-9.]+, "kinds": \["no effect"\]\})re");
  for (std::sregex_iterator m(pauses.begin(), pauses.end(), event), end; m != end; ++m) paused.push_back((*m)[1]);
  EXPECT_EQ(paused, (std::vector<std::string>{plain[1], plain[3]})) << pauses.substr(0, 400);
  EXPECT_NE(json.find("\"by_kind\": {\"menu\": 0, \"dialog\": 0, \"window drag\": 0, \"no effect\": 2}"),
            std::string::npos);
}

}  // namespace
