// The screen's frame rate against simulated displays of today's refresh
// rates: how many refreshes each half-frame stays on, what the verdict says
// of it in words, and the late flips and eye swaps a stalled display gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core_support.h"
#include "flip_report_support.h"
#include "platform/flip_report.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "platform/timing.h"

using namespace s3d;

namespace {

class FrameRateTest : public coretest::CoreTest {
 protected:
  void TearDown() override {
    finishFlipReport();
    setFrameRate(kDefaultFrameRate);
    std::filesystem::remove(path_);
    CoreTest::TearDown();
  }
  // Runs `halfFrames` half-frames on a display of `hz` at `rate`, the
  // display missing `stall` refreshes once half-way. The clock's 7 200 000
  // ticks a second hold a whole number of ticks per refresh at every rate of
  // the table; each look at it moves it on one tick, a sleep by its length.
  void run(int hz, int rate, int halfFrames, int stall) {
    ASSERT_TRUE(setFrameRate(rate));
    setClock(Clock{[] { return fakeTime++; }, [](std::int64_t n) { fakeTime += n; }, kTicks});
    headless::Config config;
    config.refreshTicks = kTicks / hz;
    headless::reset(config);
    openScreen(8, 8);
    fakeTime = 0;
    std::string reason;
    ASSERT_TRUE(startFlipReport(path_, reason)) << reason;
    for (int i = 0; i < halfFrames; ++i) {
      if (i == halfFrames / 2 && stall > 0) headless::stallDisplay(stall);
      noteHalfFrame(i % 2);
      flipScreen(1);
    }
    testsupport::FinishedReport report = testsupport::finishAndReadFlipReport(path_);
    line_ = std::move(report.line);
    json_ = std::move(report.text);
  }

  static constexpr std::int64_t kTicks = 7200000;
  std::string path_ = (std::filesystem::temp_directory_path() /
                       (std::string("s3d_frame_rate_") +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + ".json"))
                          .string();
  std::string line_, json_;
};

constexpr int kDisplay = kFrameRateDisplay;

TEST_F(FrameRateTest, CadenceAndVerdictOverDisplaysAndFrameRates) {
  const char* const kOwn = "1 refresh per half-frame: each half-frame on a refresh of its own";
  const char* const kBoth = "refreshes per half-frame: each half-frame reaches both eyes";
  const char* const kOrder = "refreshes per half-frame: the eye order changes every flip";
  const struct {
    int hz, rate, stall;
    int cadence;
    const char* glasses;  // after the cadence
    const char* counts;
    const char* advice;   // the frame rate that gives 1, nullptr: none
  } rows[] = {
      // The default on the display it was made for: the wait for the
      // refresh holds the pacing to it, one refresh each.
      {60, 60, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      // The default elsewhere: the wait of 1/61 s runs on from where the
      // last one ended, whichever refresh the flip then took, so the steps
      // follow 1/61 s on average, not the display.
      // 100 Hz: 1.64 refreshes a flip, steps of 1 and 2; each step of 1 is
      // early and turns the eyes, two turns being one swap and back.
      {100, 60, 0, 2, kBoth, "no late flips, 11 eye swaps", "--frame-rate 100"},
      // 120 Hz: just under 2 refreshes a flip; one step of 1 in 61 flips,
      // and with it an eye swap about once a second.
      {120, 60, 0, 2, kBoth, "no late flips, 1 eye swap", "--frame-rate 120"},
      // 144 Hz: 2.36 refreshes a flip, steps of 2 and 3: each 3 is late
      // by one refresh and turns the eyes.
      {144, 60, 0, 2, kBoth, "21 late flips, 11 eye swaps", "--frame-rate 144"},
      // 240 Hz: just under 4; a step of 3 every 15 flips.
      {240, 60, 0, 4, kBoth, "no late flips, 1 eye swap", "--frame-rate 240"},
      // --frame-rate N: the display's own rate gives 1 refresh each.
      {100, 100, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      {120, 120, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      {144, 144, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      {240, 240, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      // Half the display's rate: a wait of 1/31 s is 1.94 refreshes, so
      // 2 each with a step of 1 every 15 or 16 flips. The first takes the
      // phase out of the start's and the later ones of these 60 leave it
      // out (1, 2 or 3 refreshes of 4 away count alike): one swap.
      {60, 30, 0, 2, kBoth, "no late flips, 1 eye swap", "--frame-rate 60"},
      // Half of 240 Hz: 2 each, the step of 1 due after 60 flips not yet.
      {240, 120, 0, 2, kBoth, "no late flips, no eye swaps", "--frame-rate 240"},
      // A wait of exactly three refreshes (1/40 s at 120 Hz, 1/48 s at
      // 144 Hz): an odd cadence, the eye that sees a half-frame first
      // changes with every flip.
      {120, 39, 0, 3, kOrder, "no late flips, no eye swaps", "--frame-rate 120"},
      {144, 47, 0, 3, kOrder, "no late flips, no eye swaps", "--frame-rate 144"},
      // --frame-rate display: every half-frame on the next refresh.
      {60, kDisplay, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      {100, kDisplay, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      {120, kDisplay, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      {144, kDisplay, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      {240, kDisplay, 0, 1, kOwn, "no late flips, no eye swaps", nullptr},
      // A display that misses one refresh: the late half-frame stays on
      // while the glasses show the other eye, so the eyes swap; two missed
      // refreshes keep the order. Not clean, yet the rate is right.
      {120, kDisplay, 1, 1, kOwn, "1 late flip, 1 eye swap", nullptr},
      {144, kDisplay, 2, 1, kOwn, "1 late flip, no eye swaps", nullptr},
      // At 2 refreshes each, the missed refresh adds a turn of the eyes to
      // those of the early flips.
      {120, 60, 1, 2, kBoth, "1 late flip, 3 eye swaps", "--frame-rate 120"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.hz) + " Hz at frame rate " + std::to_string(row.rate) + ", stall " +
                 std::to_string(row.stall));
    run(row.hz, row.rate, 60, row.stall);
    const bool clean = row.cadence == 1 && row.stall == 0;
    const std::string verdict =
        std::string(clean ? "Clean run: " : "Not clean: ") + std::to_string(row.hz) +
        " Hz display (simulated display), " + (row.cadence == 1 ? "" : std::to_string(row.cadence) + " ") +
        row.glasses + "; " + row.counts +
        (row.advice ? std::string("; ") + row.advice + " or --frame-rate display gives 1 refresh per half-frame "
                                                       "on this display"
                    : std::string()) +
        ".";
    std::printf("%d Hz, frame rate %d, %d missed: %s\n", row.hz, row.rate, row.stall,
                line_.substr(0, line_.find(" Details")).c_str());
    EXPECT_EQ(line_.substr(0, line_.find('\n')).substr(0, verdict.size()), verdict) << line_;
    EXPECT_NE(json_.find("\"cadence\": " + std::to_string(row.cadence) + ","), std::string::npos) << json_;
    EXPECT_NE(json_.find("\"text\": \"" + verdict + "\""), std::string::npos) << json_.substr(0, 800);
    EXPECT_NE(json_.find(std::string("\"frame_rate\": ") +
                         (row.rate == kDisplay ? std::string("\"display\"") : std::to_string(row.rate))),
              std::string::npos);
    EXPECT_NE(json_.find(std::string("\"clean\": ") + (clean ? "true" : "false")), std::string::npos);
  }
}

TEST_F(FrameRateTest, OnlyTheDisplayAndOneToAThousandAreRates) {
  for (int bad : {-1, 1001, 100000}) EXPECT_FALSE(setFrameRate(bad)) << bad;
  EXPECT_EQ(frameRate(), kDefaultFrameRate);
  for (int good : {kFrameRateDisplay, 1, 1000}) {
    EXPECT_TRUE(setFrameRate(good));
    EXPECT_EQ(frameRate(), good);
  }
}

// Without a display to wait for, the display's rate flips at once; a rate
// of N waits more than 1/(N+1) s between flips.
TEST_F(FrameRateTest, TheRateWaitFollowsTheRate) {
  for (int rate : {kDisplay, 1, 60, 1000}) {
    ASSERT_TRUE(setFrameRate(rate));
    resetPacing();
    paceFrame();
    const std::int64_t first = clockNow();
    paceFrame();
    const std::int64_t waited = clockNow() - first;
    if (rate == kDisplay) {
      EXPECT_LT(waited, 10) << "no wait";
    } else {
      EXPECT_GT(waited, 1000000 / (rate + 1)) << rate;
      EXPECT_LT(waited, 1000000 / (rate + 1) + 1000) << rate;
    }
  }
}

}  // namespace
