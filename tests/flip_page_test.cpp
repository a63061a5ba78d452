// The flip report page: sessions recorded on the simulated display (or on
// none), written as HTML, and the page's marks read back from its SVG. A
// late flip must sit on the spike of its own interval, a pause must be a gap
// in the line and never a late flip, and the figures must leave pauses out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core_support.h"
#include "flip_report_support.h"
#include "platform/flip_report.h"
#include "platform/flip_timing.h"

using namespace s3d;

namespace {

struct Step {
  enum Kind { HalfFrames, Stall, Pause, Delay, Present } kind;
  int count = 0;          // half-frames, refreshes stalled, or ticks of delay
  FlipPause pause = PauseMenu;
  double seconds = 0;     // pause length
};

Step halves(int n) { return {Step::HalfFrames, n}; }
Step stall(int refreshes) { return {Step::Stall, refreshes}; }
Step pauseOf(FlipPause kind, double seconds) { return {Step::Pause, 0, kind, seconds}; }
Step delay(int ticks) { return {Step::Delay, ticks}; }
Step present() { return {Step::Present}; }

struct PageCase {
  const char* name;
  std::int64_t refreshTicks;  // 0: no display, return times only
  std::vector<Step> steps;
  std::set<std::uint64_t> late, swaps, pauses;
  double pausedSeconds;
  const char* pauseKind;
};

struct Point {
  double x, y;
};

struct Page {
  std::string html, json;
  std::vector<std::pair<std::uint64_t, double>> late, swaps;  // flip, x
  struct Gap {
    std::uint64_t flip;
    double x, width;
  };
  std::vector<Gap> gaps;
  std::vector<std::vector<Point>> lines;
};

std::set<std::uint64_t> flipsOf(const std::vector<std::pair<std::uint64_t, double>>& marks) {
  std::set<std::uint64_t> s;
  for (const auto& m : marks) s.insert(m.first);
  return s;
}

Page readPage(const std::string& html, const std::string& json) {
  Page p{html, json, {}, {}, {}, {}};
  const std::regex late(R"re(<line class="late" data-flip="(\d+)" x1="([0-9.]+)")re");
  const std::regex swap(R"re(<path class="swap" data-flip="(\d+)" d="M([0-9.]+),)re");
  const std::regex gap(R"re(<rect class="pause" data-flip="(\d+)" x="([0-9.]+)" y="[^"]*" width="([0-9.]+)")re");
  const std::regex line(R"re(<polyline [^>]*points="([^"]*)")re");
  for (std::sregex_iterator m(html.begin(), html.end(), late), end; m != end; ++m)
    p.late.emplace_back(std::stoull((*m)[1]), std::stod((*m)[2]));
  for (std::sregex_iterator m(html.begin(), html.end(), swap), end; m != end; ++m)
    p.swaps.emplace_back(std::stoull((*m)[1]), std::stod((*m)[2]));
  for (std::sregex_iterator m(html.begin(), html.end(), gap), end; m != end; ++m)
    p.gaps.push_back({std::stoull((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3])});
  for (std::sregex_iterator m(html.begin(), html.end(), line), end; m != end; ++m) {
    std::vector<Point> points;
    std::istringstream in((*m)[1].str());
    double x = 0, y = 0;
    char comma = 0;
    while (in >> x >> comma >> y) points.push_back({x, y});
    p.lines.push_back(points);
  }
  return p;
}

// A JSON number after "key": in the text (the first one).
double jsonNumber(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? -1 : std::stod(json.substr(at + key.size() + 4));
}

class FlipPageTest : public coretest::CoreTest {
 protected:
  void TearDown() override {
    finishFlipReport();
    std::filesystem::remove(html_);
    std::filesystem::remove(json_);
    CoreTest::TearDown();
  }

  Page record(const PageCase& c) {
    headless::Config config;
    config.refreshTicks = c.refreshTicks;
    headless::reset(config);
    openScreen(8, 8);
    fakeTime = 0;
    std::string reason;
    EXPECT_TRUE(startFlipReport(html_, reason)) << reason;
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::HalfFrames:
          for (int i = 0; i < s.count; ++i) {
            noteHalfFrame(i % 2);
            flipScreen(1);
          }
          break;
        case Step::Stall: headless::stallDisplay(s.count); break;
        case Step::Pause:
          noteFlipPause(s.pause, true);
          fakeTime += static_cast<std::int64_t>(s.seconds * 1e6);
          noteFlipPause(s.pause, false);
          break;
        case Step::Delay: fakeTime += s.count; break;
        case Step::Present: flipScreen(1); break;
      }
    }
    testsupport::finishFlipReportLine();
    return readPage(text(html_), text(json_));
  }

  static std::string text(const std::string& path) { return testsupport::fileText(path); }

  std::string base_ = (std::filesystem::temp_directory_path() /
                       (std::string("s3d_flip_page_") +
                        testing::UnitTest::GetInstance()->current_test_info()->name()))
                          .string();
  std::string html_ = base_ + ".html", json_ = base_ + ".json";
};

TEST_F(FlipPageTest, MarksSitWhereTheReportHasThem) {
  const PageCase cases[] = {
      {"counter: late flips and a menu between them",
       16667,
       {present(), halves(40), stall(1), halves(40), pauseOf(PauseMenu, 2.0), halves(40), stall(2), halves(40)},
       {41, 121},
       {41},
       {81},
       2.0,
       "menu"},
      {"counter: the wait for the first effect is no stall",
       16667,
       {present(), pauseOf(PauseNoEffect, 6.2), present(), halves(50), stall(1), halves(30)},
       {52},
       {52},
       {1},
       6.2,
       "no effect"},
      // The first flip after a pause carries no judgement: a display that
      // also slips there is not counted, as the pause already covers it.
      {"counter: a stall inside a dialog is the dialog's",
       16667,
       {present(), halves(30), pauseOf(PauseDialog, 0.5), stall(1), halves(30)},
       {},
       {},
       {31},
       0.5,
       "dialog"},
      {"return times: a long interval and a window drag",
       0,
       {present(), halves(30), delay(30000), halves(30), pauseOf(PauseWindowDrag, 1.25), halves(30)},
       {31},
       {},
       {61},
       1.25,
       "window drag"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Page p = record(c);
    ASSERT_FALSE(p.html.empty());
    ASSERT_FALSE(p.json.empty());
    EXPECT_EQ(flipsOf(p.late), c.late);
    EXPECT_EQ(flipsOf(p.swaps), c.swaps);
    std::set<std::uint64_t> gapFlips;
    for (const Page::Gap& g : p.gaps) gapFlips.insert(g.flip);
    EXPECT_EQ(gapFlips, c.pauses);

    // Each late flip on its own interval's spike: the highest points of
    // the line, above every interval that was on time.
    std::vector<Point> all;
    for (const auto& l : p.lines) all.insert(all.end(), l.begin(), l.end());
    ASSERT_FALSE(all.empty());
    double onTimeTop = 1e9;  // the smallest y (highest point) of the on-time intervals
    for (const Point& pt : all) {
      const bool atLate = std::any_of(p.late.begin(), p.late.end(), [&](const auto& m) { return std::abs(m.second - pt.x) < 0.01; });
      if (!atLate) onTimeTop = std::min(onTimeTop, pt.y);
    }
    for (const auto& [flip, x] : p.late) {
      const auto at = std::find_if(all.begin(), all.end(), [&](const Point& pt) { return std::abs(pt.x - x) < 0.01; });
      ASSERT_NE(at, all.end()) << "late flip " << flip << " has no interval under its mark";
      EXPECT_LT(at->y, onTimeTop - 1) << "late flip " << flip;
    }
    for (const auto& [flip, x] : p.swaps) {
      EXPECT_TRUE(std::any_of(p.late.begin(), p.late.end(), [&](const auto& m) { return m.first == flip && m.second == x; }))
          << "eye swap " << flip << " is not at the late flip that caused it";
    }

    // A pause is a gap in the line: no piece of it crosses a gap, and no
    // point or late mark is inside one.
    for (const Page::Gap& gap : p.gaps) {
      for (const auto& l : p.lines) {
        const bool before = l.back().x < gap.x, after = l.front().x > gap.x + gap.width;
        EXPECT_TRUE(before || after) << "the line runs through the pause before flip " << gap.flip;
      }
      for (const auto& [flip, x] : p.late) {
        EXPECT_FALSE(x >= gap.x && x <= gap.x + gap.width) << flip;
      }
    }
    EXPECT_GE(p.lines.size(), p.gaps.size());

    // The figures: the pause counted apart, never the longest interval.
    const std::size_t late = p.json.find("\"late\": ");
    ASSERT_NE(late, std::string::npos);
    EXPECT_EQ(jsonNumber(p.json.substr(late), "count"), static_cast<double>(c.late.size()));
    const std::size_t pauses = p.json.find("\"pauses\": ");
    ASSERT_NE(pauses, std::string::npos);
    EXPECT_EQ(jsonNumber(p.json.substr(pauses), "count"), static_cast<double>(c.pauses.size()));
    EXPECT_NEAR(jsonNumber(p.json.substr(pauses), "seconds"), c.pausedSeconds, 0.05);
    EXPECT_NE(p.json.find("\"kinds\": [\"" + std::string(c.pauseKind) + "\"]"), std::string::npos);
    EXPECT_LT(jsonNumber(p.json, "max"), 1000 * c.pausedSeconds / 10);
    EXPECT_NE(p.html.find(std::string(c.pauseKind) + " 1), left out"), std::string::npos);
  }
}

// A late flip's bar stands on the steady interval and is as tall as the
// flip was late, on the counter's refreshes and on return times alike, and
// says its figure; the time under the chart is labelled at round moments,
// each where its moment falls among the flips (in a pause's gap when it
// falls in the pause).
TEST_F(FlipPageTest, LateBarsShowHowLateAndTimeIsLabelledAtRoundMoments) {
  // The pacing waits 1/61 s (16393 ticks): a delay of 28393 ticks before a
  // flip makes it 12 ms late, 40393 ticks 24 ms.
  const PageCase cases[] = {
      {"counter: one and two refreshes late, a menu between",
       16667,
       {present(), halves(40), stall(1), halves(40), pauseOf(PauseMenu, 2.0), halves(40), stall(2), halves(40)},
       {41, 121},
       {},
       {81},
       2.0,
       "menu"},
      {"return times: 12 and 24 ms over the pacing", 0,
       {present(), halves(30), delay(28393), halves(30), delay(40393), halves(30)}, {31, 61}, {}, {}, 0, ""},
      // A refresh is 8.33 ms here: a bar a refresh late stands that high.
      {"counter at 120 Hz: one and two refreshes late", 8333,
       {present(), halves(40), stall(1), halves(40), stall(2), halves(40)}, {41, 81}, {}, {}, 0, ""},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Page p = record(c);
    ASSERT_EQ(flipsOf(p.late), c.late);
    // How late each was, as the JSON has it: in refreshes of the case's
    // display, or in ms.
    const std::regex event(R"re(\{"flip": \d+, "time_s": [0-9.]+, "(refreshes|late_ms)": ([0-9.]+)\})re");
    const double refreshMs = static_cast<double>(c.refreshTicks) / 1000.0;
    std::vector<double> lateMs;
    for (std::sregex_iterator m(p.json.begin(), p.json.end(), event), end; m != end; ++m)
      lateMs.push_back(std::stod((*m)[2]) * ((*m)[1] == "refreshes" ? refreshMs : 1.0));
    ASSERT_EQ(lateMs.size(), 2u) << p.json;
    EXPECT_GT(lateMs[1], 1.8 * lateMs[0]);
    if (c.refreshTicks > 0) {
      EXPECT_NEAR(lateMs[0], refreshMs, 1e-9) << "the first a refresh late";
    }

    const std::regex bar(R"re(<line class="late" data-flip="\d+" x1="[0-9.]+" x2="[0-9.]+" y1="([0-9.]+)" y2="([0-9.]+)")re");
    std::vector<double> heights;
    for (std::sregex_iterator m(p.html.begin(), p.html.end(), bar), end; m != end; ++m)
      heights.push_back(std::stod((*m)[1]) - std::stod((*m)[2]));
    ASSERT_EQ(heights.size(), lateMs.size());
    EXPECT_GT(heights[0], 10);
    // The chart's ms scale, from the time axis (0 ms) and the first dashed
    // line with its figure: each bar is as many ms high as its flip was late.
    const std::regex axis(R"re(<line class="tick" x1="[0-9.]+" x2="[0-9.]+" y1="([0-9.]+)")re");
    const std::regex grid(
        R"re(y1="([0-9.]+)" y2="[0-9.]+" stroke="#9a9a9a" stroke-dasharray="4 4"/>\n<text [^>]*>([0-9.]+)</text>)re");
    std::smatch zero, first;
    ASSERT_TRUE(std::regex_search(p.html, zero, axis));
    ASSERT_TRUE(std::regex_search(p.html, first, grid));
    const double pixelsPerMs = (std::stod(zero[1]) - std::stod(first[1])) / std::stod(first[2]);
    for (std::size_t i = 0; i < heights.size(); ++i)
      EXPECT_NEAR(heights[i] / pixelsPerMs, lateMs[i], 0.1) << "bar " << i << " in ms";
    EXPECT_NEAR(heights[1] / heights[0], lateMs[1] / lateMs[0], 0.05) << "twice as late stands twice as high";
    const std::regex figure(R"re(<text class="late-ms"[^>]*>\+([0-9.]+)<)re");
    std::vector<double> figures;
    for (std::sregex_iterator m(p.html.begin(), p.html.end(), figure), end; m != end; ++m)
      figures.push_back(std::stod((*m)[1]));
    ASSERT_EQ(figures.size(), lateMs.size());
    for (std::size_t i = 0; i < figures.size(); ++i) EXPECT_NEAR(figures[i], lateMs[i], 0.06);

    // Each flip's time (the JSON's recent flips) and place on the axis: the
    // first at the frame's left edge, a paused one in its gap, the others
    // on the line, in order.
    const std::regex recent(R"re(\[([0-9.]+), (?:0|1|null), (?:\d+|null)\])re");
    std::vector<double> times, xs;
    for (std::sregex_iterator m(p.json.begin(), p.json.end(), recent), end; m != end; ++m)
      times.push_back(std::stod((*m)[1]));
    std::vector<Point> line;
    for (const auto& l : p.lines) line.insert(line.end(), l.begin(), l.end());
    std::size_t onLine = 0;
    for (std::uint64_t flip = 0; flip < times.size(); ++flip) {
      const auto gap = std::find_if(p.gaps.begin(), p.gaps.end(), [&](const Page::Gap& g) { return g.flip == flip; });
      if (flip == 0) {
        xs.push_back(70);
      } else if (gap != p.gaps.end()) {
        xs.push_back(gap->x + gap->width / 2);
      } else {
        xs.push_back(onLine < line.size() ? line[onLine++].x : -1);
      }
    }
    ASSERT_EQ(onLine, line.size());

    const std::regex label(R"re(<text class="time" x="([0-9.]+)"[^>]*>([0-9.]+) s<)re");
    std::vector<double> labelX, moments;
    for (std::sregex_iterator m(p.html.begin(), p.html.end(), label), end; m != end; ++m) {
      labelX.push_back(std::stod((*m)[1]));
      moments.push_back(std::stod((*m)[2]));
    }
    ASSERT_GE(moments.size(), 4u);
    const double step = moments[1] - moments[0];
    const double rounds[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};
    EXPECT_TRUE(std::any_of(std::begin(rounds), std::end(rounds), [&](double r) {
      return std::abs(std::remainder(step, r)) < 1e-6 && step / r < 5;
    })) << step;
    for (std::size_t k = 0; k < moments.size(); ++k) {
      SCOPED_TRACE(moments[k]);
      EXPECT_NEAR(std::remainder(moments[k], step), 0.0, 1e-6) << "a round moment";
      if (k > 0) {
        EXPECT_GE(labelX[k], labelX[k - 1] + 50) << "labels apart";
      }
      const std::size_t at = static_cast<std::size_t>(
          std::lower_bound(times.begin(), times.end(), moments[k] - 1e-6) - times.begin());
      ASSERT_LT(at, times.size());
      const bool paused = std::any_of(p.gaps.begin(), p.gaps.end(), [&](const Page::Gap& g) { return g.flip == at; });
      if (at == 0 || paused) {
        EXPECT_NEAR(labelX[k], xs[at], 0.1) << "at the first flip, or in the pause's gap";
      } else {
        EXPECT_GE(labelX[k], xs[at - 1] - 0.1) << "after the flip before the moment";
        EXPECT_LE(labelX[k], xs[at] + 0.1) << "before the flip after it";
      }
    }
  }
}

TEST_F(FlipPageTest, TheJsonGoesBesideThePageAndTheSummaryLineCountsPauses) {
  headless::Config config;
  config.refreshTicks = 16667;
  headless::reset(config);
  openScreen(8, 8);
  std::string reason;
  ASSERT_TRUE(startFlipReport(html_, reason)) << reason;
  for (int i = 0; i < 20; ++i) {
    if (i == 10) {
      noteFlipPause(PauseMenu, true);
      fakeTime += 3000000;
      noteFlipPause(PauseMenu, false);
    }
    noteHalfFrame(i % 2);
    flipScreen(1);
  }
  const std::string line = testsupport::finishFlipReportLine();
  EXPECT_NE(line.find("late 0, eye swaps 0; pauses 1 (3.0 s)\n"), std::string::npos) << line;
  const std::string page = text(html_), json = text(json_);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // The verdict leads the JSON and the page.
  EXPECT_EQ(json.rfind("{\n  \"verdict\": {\"clean\": true, \"text\": \"Clean run: 60 Hz display", 0), 0u) << json;
  EXPECT_NE(json.find("},\n  \"flips\": 20,"), std::string::npos) << json;
  EXPECT_NE(page.find("<h1>Flip report</h1>\n<p class=\"verdict\"><strong>Clean run: 60 Hz display"), std::string::npos);
  // Self-contained: nothing to run, nothing to fetch.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_NE(page.find(std::filesystem::path(json_).filename().string()), std::string::npos);
}

TEST_F(FlipPageTest, SessionsWithNoIntervalStillGiveAPage) {
  // Closed before a flip, or after one: nothing to chart, nothing to divide by.
  for (int flips : {0, 1}) {
    SCOPED_TRACE(flips);
    std::string reason;
    ASSERT_TRUE(startFlipReport(html_, reason)) << reason;
    for (int i = 0; i < flips; ++i) flipScreen(1);
    testsupport::finishFlipReportLine();
    const Page p = readPage(text(html_), text(json_));
    EXPECT_NE(p.html.find("<svg id=\"timeline\""), std::string::npos);
    EXPECT_NE(p.html.find("<svg id=\"histogram\""), std::string::npos);
    EXPECT_NE(p.html.find("</html>"), std::string::npos);
    EXPECT_TRUE(p.late.empty() && p.gaps.empty() && p.lines.empty());
    EXPECT_EQ(jsonNumber(p.json, "flips"), flips);
  }
}

TEST_F(FlipPageTest, RefusesAPageThatCannotBeWritten) {
  std::string reason;
  EXPECT_FALSE(startFlipReport("/nonexistent-folder/report.html", reason));
  EXPECT_EQ(reason, "cannot write /nonexistent-folder/report.html");
  EXPECT_FALSE(flipRecording());
}

}  // namespace
