// The flip report's account of the run, so two reports can be compared:
// when, which version on which system, through which window system and
// path, at which display refresh, and which effects on which picture with
// which shifts. The program runs on the scripted window system with a
// simulated 60 Hz display; the JSON and the page must both say each.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app_support.h"
#include "flip_report_support.h"
#include "platform/flip_report.h"

using namespace s3d;

namespace {

using testsupport::fileText;
using testsupport::ProgramTest;

TEST_F(ProgramTest, TheReportSaysWhenWhatAndWhere) {
  writeDemo(64, 48);
  writeRaster(64, 48, testsupport::distinctPixel);
  headless::Config c;
  c.maxFrames = 16;
  c.refreshTicks = 16667;
  headless::reset(c);
  std::string reason;
  ASSERT_TRUE(startFlipReport(path("r.html"), reason)) << reason;
  const auto drawing = [] {
    for (int i = 0; i < 6; ++i) headless::queueAction([] {});
  };
  headless::queueMenu(MenuDynamicVScan);
  drawing();
  headless::queueMenu(MenuShiftUp);  // the keypad's +: both shifts one on
  drawing();
  headless::queueMenu(MenuAquaContur);
  drawing();
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  testsupport::finishFlipReportLine();
  const std::string json = fileText(path("r.json")), page = fileText(path("r.html"));

  const std::string version = S3D_VERSION;
  const std::string time = R"(\d{4}-\d\d-\d\d.\d\d:\d\d:\d\d)";
  const struct {
    const char* field;
    std::string inJson, inPage;  // regular expressions
  } fields[] = {
      {"date and time", "\"started\": \"" + time + "Z\"", "<th>recorded</th><td>" + time + " UTC</td>"},
      {"version", "\"version\": \"" + version + "\"", "<th>version</th><td>" + version + "</td>"},
      {"operating system", R"("system": "[^"]*Linux [^"]+")", R"(<th>system</th><td>[^<]*Linux [^<]+</td>)"},
      {"window system and path", R"("window_system": "headless", "presentation": "simulated display")",
       "<th>window system</th><td>headless, simulated display</td>"},
      {"display refresh", R"("display_refresh": \{"hz": 59\.999, "source": "simulated display"\})",
       R"(<th>display refresh</th><td>60\.00 Hz \(simulated display\)</td>)"},
      // Each effect with its picture and shifts, again when the shifts move.
      {"effects, picture and shifts",
       R"("effects": \[\{"effect": "dynamic-vscan", "picture": "XXXDEMO\.png", "shift_a": 0, "shift_b": 0, "from_s": [0-9.]+\}, )"
       R"(\{"effect": "dynamic-vscan", "picture": "XXXDEMO\.png", "shift_a": 1, "shift_b": 1, "from_s": [0-9.]+\}, )"
       R"(\{"effect": "aqua-contur", "picture": "XXXDEMO\.png", "shift_a": 1, "shift_b": 1, "from_s": [0-9.]+\}\], )"
       R"("effects_omitted": 0)",
       R"(<th>effect</th><td><strong>dynamic-vscan</strong> on XXXDEMO\.png, shift A 0, shift B 0, from [0-9.]+ s</td></tr>\n)"
       R"(<tr><th>effect</th><td><strong>dynamic-vscan</strong> on XXXDEMO\.png, shift A 1, shift B 1, from [0-9.]+ s</td></tr>\n)"
       R"(<tr><th>effect</th><td><strong>aqua-contur</strong> on XXXDEMO\.png, shift A 1, shift B 1, from [0-9.]+ s</td>)"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    EXPECT_TRUE(std::regex_search(json, std::regex(f.inJson))) << json.substr(0, json.find("\"flips\""));
    EXPECT_TRUE(std::regex_search(page, std::regex(f.inPage))) << page.substr(0, page.find("<h2>"));
  }
  // The effects in the order they ran, each from a later moment.
  std::smatch m;
  std::vector<double> from;
  for (auto at = json.cbegin(); std::regex_search(at, json.cend(), m, std::regex(R"("from_s": ([0-9.]+))")); at = m[0].second)
    from.push_back(std::stod(m[1]));
  ASSERT_EQ(from.size(), 3u);
  EXPECT_LT(from[0], from[1]);
  EXPECT_LT(from[1], from[2]);
  // What was there before stays where it was: the verdict first, the flips after the run.
  EXPECT_EQ(json.rfind("{\n  \"verdict\": {", 0), 0u);
  EXPECT_NE(json.find("},\n  \"flips\": "), std::string::npos);
}

// Told nothing (a report with no window system and no effect), the fields
// are there and say so rather than leaving the reader to guess.
TEST_F(ProgramTest, AReportToldNothingSaysSo) {
  std::string reason;
  ASSERT_TRUE(startFlipReport(path("r.html"), reason)) << reason;
  testsupport::finishFlipReportLine();
  const std::string json = fileText(path("r.json")), page = fileText(path("r.html"));
  EXPECT_NE(json.find(R"("window_system": null, "presentation": null, "display_refresh": null, "effects": [], )"
                      R"("effects_omitted": 0})"),
            std::string::npos)
      << json;
  EXPECT_NE(page.find("<th>window system</th><td>not told</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>display refresh</th><td>not known</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>effect</th><td>none chosen</td>"), std::string::npos);
}

}  // namespace
