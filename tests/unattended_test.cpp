// Unattended runs: an effect, shifts and a time limit from the command
// line, and the exit codes --fail-on asks for, on the program's real path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/shell.h"
#include "app_support.h"
#include "platform/faults.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/timing.h"
#include "render/effect_table.h"

using namespace s3d;

namespace {

class UnattendedTest : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Each look at the clock moves it on one tick, a sleep by its length,
    // so the pacing and the simulated display keep their exact times.
    setClock(Clock{[] { return fakeTime++; }, [](std::int64_t n) { fakeTime += n; }, 1000000});
    failFlipReportOn(0);
  }
  void TearDown() override {
    setFrameRate(kDefaultFrameRate);
    failFlipReportOn(0);
    ProgramTest::TearDown();
  }
  // No events once the script is used up: only the time limit ends a run.
  static void useDisplay(std::int64_t refreshTicks) {
    headless::Config c;
    c.maxFrames = 16;
    c.eventWhenScriptEmpty = 0;
    c.refreshTicks = refreshTicks;
    headless::reset(c);
  }
  static std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static inline std::int64_t fakeTime = 0;
};

headless::Config keepingFrames() {
  headless::Config c;
  c.maxFrames = 16;
  return c;
}

// The frames of a run, every one the display was handed.
struct RunFrames {
  std::vector<headless::Frame> frames;
  std::uint64_t count = 0;
  EffectMode mode = None;
};

RunFrames framesOf(const RunOptions& options, int menuId) {
  seedRandom(7);
  if (menuId != 0) headless::queueMenu(menuId);
  for (int i = 0; i < 3; ++i) headless::queueAction([] {});
  RunFrames run;
  headless::queueAction([&run] { run.mode = app.effectMode; });
  headless::queueClose();
  EXPECT_EQ(runProgram(options), 0);
  run.frames = headless::frames();
  run.count = headless::frameCount();
  return run;
}

// --effect NAME is the menu choice right after start-up: the same frames,
// flip for flip, as choosing the effect's menu item, with shifts given on the
// command line in place of sys.ini's.
TEST_F(UnattendedTest, EffectOptionGivesTheFramesOfTheMenuChoice) {
  writeDemo(40, 20);
  writeRaster(40, 20, [](int x, int y) { return (x + y) % 3 == 0 ? 0xffff00ffu : 0xff203040u; });
  std::ofstream("sys.ini") << "5\r\n-4\r\n";
  for (const EffectRow& row : effectTable()) {
    SCOPED_TRACE(row.name);
    headless::reset(keepingFrames());
    RunOptions byName;
    byName.effect = row.name;
    byName.haveShiftA = byName.haveShiftB = true;
    byName.shiftA = 2;
    byName.shiftB = -3;
    const RunFrames named = framesOf(byName, 0);

    headless::reset(keepingFrames());
    headless::queueAction([] {
      app.shiftA = 2;
      app.shiftB = -3;
    });
    const RunFrames chosen = framesOf(RunOptions{}, row.mode);

    EXPECT_EQ(named.mode, row.mode);
    EXPECT_EQ(chosen.mode, row.mode);
    EXPECT_EQ(named.count, chosen.count);
    ASSERT_EQ(named.frames.size(), chosen.frames.size());
    for (std::size_t i = 0; i < named.frames.size(); ++i)
      EXPECT_TRUE(named.frames[i].pixels == chosen.frames[i].pixels) << "frame " << i;
    // A drawing effect drew its half-frames: they are not all the same.
    if (row.even) {
      ASSERT_GE(named.frames.size(), 2u);
      EXPECT_FALSE(named.frames.back().pixels == named.frames[named.frames.size() - 2].pixels);
    }
  }
}

TEST_F(UnattendedTest, ShiftsFromTheCommandLineHoldOnlyUntilSysIniIsReadAgain) {
  writeDemo(40, 20);
  std::ofstream("sys.ini") << "5\r\n-4\r\n";
  RunOptions o;
  o.haveShiftA = true;
  o.shiftA = 11;  // shiftB stays sys.ini's
  std::vector<std::int32_t> seen;
  headless::queueAction([&seen] { seen = {app.shiftA, app.shiftB}; });
  headless::queueRequesterAnswer("");  // Load Source Pic cancelled: sys.ini is read
  headless::queueMenu(MenuLoadSourcePic);
  headless::queueAction([&seen] { seen.insert(seen.end(), {app.shiftA, app.shiftB}); });
  headless::queueClose();
  EXPECT_EQ(runProgram(o), 0);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{11, -4, 5, -4}));
}

// --seconds: the window closes when the time is up, with nothing in the
// event script, the report written and exit code 0.
TEST_F(UnattendedTest, SecondsEndsTheRunAsACloseWithTheReportWritten) {
  writeDemo(40, 20);
  useDisplay(1000000 / 120);
  RunOptions o;
  o.effect = "one-pix-vscan";
  o.seconds = 0.5;
  const std::string report = path("r.json");
  EXPECT_EXIT(
      {
        std::string reason;
        if (!startFlipReport(report, reason)) std::_Exit(99);
        platformEndProcess(runProgram(o));
      },
      testing::ExitedWithCode(0), "Not clean: 120 Hz display \\(simulated display\\), 2 refreshes per half-frame");
  // At 60 frames a second, 2 refreshes each: 0.5 s holds 30 half-frames.
  const std::string json = fileText(report);
  EXPECT_NE(json.find("\"verdict\": {\"clean\": false"), std::string::npos) << json.substr(0, 600);
  const std::string key = "\"half_frames\": ";
  const std::size_t at = json.find(key);
  ASSERT_NE(at, std::string::npos) << json.substr(0, 600);
  const int halfFrames = std::atoi(json.c_str() + at + key.size());
  EXPECT_GE(halfFrames, 28);
  EXPECT_LE(halfFrames, 32);
  // The same run here, for its time: it ends on the first look at the
  // clock past 0.5 s.
  const std::int64_t before = fakeTime;
  EXPECT_EQ(runProgram(o), 0);
  const double seconds = static_cast<double>(fakeTime - before) / 1000000;
  EXPECT_GE(seconds, 0.5);
  EXPECT_LT(seconds, 0.55);
}

// --fail-on: the kinds asked for, as the report found them, make the exit
// code; what is not asked for leaves a clean close at 0, and a kind asked
// for that could not be judged gives 4 where nothing failed.
TEST_F(UnattendedTest, FailOnTurnsWhatTheReportFoundIntoExitCodes) {
  writeDemo(40, 20);
  const struct {
    const char* setUp;
    int hz;      // 0: no display to time the flips by
    int rate;
    int stall;   // refreshes the display misses once
    std::uint8_t failOn;
    int exitCode;
  } cases[] = {
      {"clean 60 Hz", 60, 60, 0, FailLate | FailSwap | FailCadence, 0},
      {"120 Hz at the default rate", 120, 60, 0, FailCadence, 12},
      // An early flip about once a second at 120 Hz turns the eyes.
      {"120 Hz at the default rate, cadence not asked", 120, 60, 0, FailLate | FailSwap, 10},
      {"120 Hz at the display's rate", 120, kFrameRateDisplay, 0, FailLate | FailSwap | FailCadence, 0},
      {"a missed refresh", 60, 60, 1, FailLate, 9},
      {"a missed refresh", 60, 60, 1, FailSwap, 10},
      {"a missed refresh", 60, 60, 1, FailLate | FailSwap, 11},
      {"a missed refresh", 60, 60, 1, FailLate | FailSwap | FailCadence, 11},
      {"a missed refresh, only the cadence asked", 60, 60, 1, FailCadence, 0},
      {"two missed refreshes: late, the eyes as they were", 60, 60, 2, FailLate | FailSwap, 9},
      {"144 Hz with a missed refresh", 144, 60, 1, FailLate | FailCadence, 13},
      // Without refresh information late flips are judged by time; the eye
      // swaps and the cadence cannot be judged, which is not a failure.
      {"no display: the cadence cannot be judged", 0, 60, 0, FailCadence, 4},
      {"no display: the eye swaps cannot be judged", 0, 60, 0, FailLate | FailSwap, 4},
      {"no display, late flips judged by time", 0, 60, 0, FailLate, 0},
      {"nothing asked", 144, 60, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setUp) + ", fail on " + std::to_string(c.failOn));
    ASSERT_TRUE(setFrameRate(c.rate));
    useDisplay(c.hz > 0 ? 1000000 / c.hz : 0);
    RunOptions o;
    o.effect = "dynamic-vscan";
    o.seconds = 1;
    if (c.stall > 0) {
      for (int i = 0; i < 20; ++i) headless::queueEvent(0);
      headless::queueAction([stall = c.stall] { headless::stallDisplay(stall); });
    }
    const std::string report = path("r.json");
    EXPECT_EXIT(
        {
          std::string reason;
          if (!startFlipReport(report, reason)) std::_Exit(99);
          failFlipReportOn(c.failOn);
          platformEndProcess(runProgram(o));
        },
        testing::ExitedWithCode(c.exitCode), "");
    headless::reset(keepingFrames());  // the script the child used is still queued here
  }
}

// Nobody answers a box in an unattended run: each message goes to standard
// error and into the report's problems, and a run without its picture (or
// without its window) ends at once with a code of its own. An interactive
// run keeps its boxes and goes on with a black window as ever.
TEST_F(UnattendedTest, AnUnattendedRunNeverWaitsForABox) {
  const struct {
    const char* setUp;
    bool demo;             // TESTGFX/XXXDEMO.png is there
    const char* picture;   // named on the command line; "shown.bmp" is there
    bool fault;            // the window cannot be opened
    bool unattended;
    int exitCode;
    std::size_t boxes;
    const char* said;      // on standard error
    std::uint64_t maxFlips;  // in the report; the effect flips 120 times a second for 2 s
  } cases[] = {
      {"a named picture that is missing", true, "nothere.png", false, true, 3, 0,
       "s3dtool: Can not find: [^\n]*nothere.png; Program will continue; Reason: [^\n]+\n"
       "s3dtool: Can not create gfx\n"
       "s3dtool: the picture could not be shown: the run ends with exit code 3\n.*boxes 0",
       3},
      {"no demonstration picture and none named", false, "", false, true, 3, 0,
       "Can not find: [^\n]*XXXDEMO.png.*the run ends with exit code 3\n.*boxes 0", 3},
      {"no demonstration picture, the named one shown", false, "shown.bmp", false, true, 0, 0,
       "Can not find: [^\n]*XXXDEMO.png[^\n]*\ns3dtool: Can not create gfx\n.*boxes 0", 1000},
      {"no window", true, "", true, true, 1, 0, "s3dtool: Can not open source window\n.*boxes 0", 0},
      {"interactive: a named picture that is missing", true, "nothere.png", false, false, 0, 4, "boxes 4", 1000},
      {"interactive: no window", true, "", true, false, 1, 1, "boxes 1", 0},
  };
  writeDemo(40, 20);
  ASSERT_TRUE(testsupport::writeBmp(path("shown.bmp"), 30, 10, testsupport::distinctPixel));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setUp);
    std::filesystem::remove(path("TESTGFX/XXXDEMO.png"));
    if (c.demo) writeDemo(40, 20);
    const std::string report = path("r.json");
    std::filesystem::remove(report);
    RunOptions o;
    o.picture = c.picture[0] ? path(c.picture) : "";
    o.effect = "one-pix-vscan";
    o.unattended = c.unattended;
    o.seconds = c.unattended ? 2 : 0;
    EXPECT_EXIT(
        {
          useDisplay(0);
          headless::Config config = headless::config();
          config.echoMessages = true;
          config.programName = "s3dtool";
          // Interactive: the user closes the window once the boxes are answered.
          if (!c.unattended) config.eventWhenScriptEmpty = CloseEvent;
          headless::reset(config);
          if (c.fault) injectFault(Fault::OpenWindow);
          headless::setExitHook([](int code) {
            std::fprintf(stderr, "boxes %zu\n", headless::messages().size());
            std::fflush(stderr);
            std::_Exit(code);
          });
          std::string reason;
          if (!startFlipReport(report, reason)) std::_Exit(99);
          platformEndProcess(runProgram(o));
        },
        testing::ExitedWithCode(c.exitCode), c.said);
    clearFaults();
    headless::reset(keepingFrames());
    // The report is written either way, with what was said in its problems.
    const std::string json = fileText(report);
    const std::size_t flips = json.find("\"flips\": ");
    ASSERT_NE(flips, std::string::npos) << json.substr(0, 600);
    EXPECT_LE(std::stoull(json.substr(flips + 9)), c.maxFlips);
    if (c.fault)
      EXPECT_NE(json.find("\"problems\": {\"messages\": [\"Can not open source window\"]"), std::string::npos);
    else
      EXPECT_NE(json.find("\"problems\": {\"messages\": [\"Can not find: "), std::string::npos) << json.substr(0, 900);
  }
}

// Start-up apart, as the program's main sets it: a late flip in the first
// moments, before the first flip shown has settled, is counted apart and
// fails nothing; one after the settle fails --fail-on late as ever.
TEST_F(UnattendedTest, LateFlipsDuringStartUpAreCountedApart) {
  writeDemo(40, 20);
  const struct {
    const char* setUp;
    int stallAfter;  // loop iterations (an even and an odd half-frame each, at 60 a second)
    int exitCode;
    const char* startUpLate;  // the JSON's start_up late count
    const char* late;         // the verdict's late field
  } cases[] = {
      {"a missed refresh in the first moments", 6, 0, "\"late\": {\"count\": 1,",
       "\"late\": {\"result\": \"clean\", \"count\": 0}"},
      {"a missed refresh after the settle", 40, 9, "\"late\": {\"count\": 0,",
       "\"late\": {\"result\": \"failed\", \"count\": 1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setUp);
    useDisplay(1000000 / 60);
    for (int i = 0; i < c.stallAfter; ++i) headless::queueEvent(0);
    headless::queueAction([] { headless::stallDisplay(1); });
    RunOptions o;
    o.effect = "dynamic-vscan";
    o.seconds = 1.5;
    o.unattended = true;
    const std::string report = path("r.json");
    EXPECT_EXIT(
        {
          std::string reason;
          if (!startFlipReport(report, reason)) std::_Exit(99);
          settleFlipReport(kStartUpSettleSeconds);
          failFlipReportOn(FailLate);
          platformEndProcess(runProgram(o));
        },
        testing::ExitedWithCode(c.exitCode), "; start-up: [0-9]+ flips in the first 0.[0-9]+ s \\(until the first flip shown had settled 0.5 s\\)");
    headless::reset(keepingFrames());
    const std::string json = fileText(report);
    const std::size_t startUp = json.find("\"start_up\": {\"settle_s\": 0.500, \"flips\": ");
    ASSERT_NE(startUp, std::string::npos) << json.substr(0, 2000);
    EXPECT_EQ(json.find(c.startUpLate, startUp), json.find("\"late\"", startUp)) << json.substr(startUp, 300);
    EXPECT_NE(json.find(c.late), std::string::npos) << json.substr(json.find("\"flips\""), 300) << json.substr(startUp, 300);
  }
}

}  // namespace
