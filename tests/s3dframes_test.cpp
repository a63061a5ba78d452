// The s3dframes command: its frames are the program's. (Its command lines,
// refused and taken, are in tests/tools/command_line_test.py.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/shell.h"
#include "app_support.h"
#include "platform/core/raster/kernel_choice.h"
#include "platform/diagnostics.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"
#include "render/effect_table.h"
#include "render/effects.h"

using namespace s3d;

using testsupport::ProgramTest;

namespace {

int runFrames(const std::string& args) {
  const std::string command = std::string(S3D_S3DFRAMES) + " " + args + " 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using S3dFramesTest = ProgramTest;

// A new effect is one row: the menu shows every row in its order, s3dframes
// names every row and takes each name, drawing one frame per flip of a
// drawing effect and none for one that only presents.
TEST_F(S3dFramesTest, TheMenuAndS3dframesListTheTableOfEffects) {
  writeDemo(20, 10);
  std::vector<std::pair<int, std::string>> rows;
  std::string names;
  for (const EffectRow& row : effectTable()) {
    rows.emplace_back(row.mode, row.menuText);
    names += (names.empty() ? "" : ", ") + std::string(row.name);
    EXPECT_EQ(effectNamed(row.name), &row);
    EXPECT_EQ(effectRow(row.mode), &row);
    EXPECT_EQ(row.even == nullptr, row.odd == nullptr) << row.name;
    EXPECT_EQ(effectDraws(row.mode), row.even != nullptr) << row.name;
  }
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(effectRow(None), nullptr);
  EXPECT_EQ(effectNamed(""), nullptr);

  headless::queueAction([&rows] {
    const headless::WindowState w = headless::mainWindowState();
    ASSERT_EQ(w.menus.size(), 2u);
    EXPECT_EQ(w.menus[1].items, rows);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);

  ASSERT_EQ(runFrames("--help >stdout.txt"), 0);
  std::ifstream out("stdout.txt");
  const std::string help((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_NE(help.find(names), std::string::npos) << help;

  for (const EffectRow& row : effectTable()) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(path("o"));
    ASSERT_EQ(runFrames(std::string("TESTGFX/XXXDEMO.png --effect ") + row.name + " --out o"), 0);
    EXPECT_TRUE(std::filesystem::exists(path("o/present.png")));
    EXPECT_EQ(std::filesystem::exists(path("o/frame-001.png")), row.even != nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("o/frame-002.png")));
  }
}

TEST_F(S3dFramesTest, RemovesOnlyItsOwnEarlierOutputFirst) {
  writeDemo(20, 10);
  std::filesystem::create_directory(path("out"));
  std::filesystem::create_directory(path("out/frame-900.png"));  // a folder: not ours
  const char* earlier[] = {"present.png", "frame-000.png", "frame-007.png", "frame-1234.png"};
  const char* others[] = {"frame-01.png", "frame-0001.png", "frame-abc.png", "frame-000.png.bak",
                          "notes.txt", "present.PNG", "myframe-000.png"};
  for (const char* name : earlier) std::ofstream(path(std::string("out/") + name)) << "old";
  for (const char* name : others) std::ofstream(path(std::string("out/") + name)) << "keep";
  ASSERT_EQ(runFrames("TESTGFX/XXXDEMO.png --effect no-s3d --calls 0 --out out"), 0);
  EXPECT_TRUE(std::filesystem::exists(path("out/present.png")));
  EXPECT_GT(std::filesystem::file_size(path("out/present.png")), 3u);  // this run's
  for (const char* name : {"frame-000.png", "frame-007.png", "frame-1234.png"})
    EXPECT_FALSE(std::filesystem::exists(path(std::string("out/") + name))) << name;
  for (const char* name : others) EXPECT_TRUE(std::filesystem::exists(path(std::string("out/") + name))) << name;
  EXPECT_TRUE(std::filesystem::is_directory(path("out/frame-900.png")));
}

TEST_F(S3dFramesTest, ARefusedPictureIsExplainedAndWritesNoFrames) {
  std::ofstream("notes.txt") << "not a picture\n";
  // Refused: no frames, not even a black present.png.
  EXPECT_EQ(runFrames("notes.txt --effect no-s3d --calls 0 --out out"), 1);
  EXPECT_FALSE(std::filesystem::exists(path("out/present.png")));
  std::ifstream err("stderr.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  const std::vector<std::string> expected = {
      "S3D: Info: Can not find:", "notes.txt", "Program will continue",
      "Reason: not a BMP, JPEG, TIFF or PNG picture", "s3dframes: notes.txt: not a BMP, JPEG, TIFF or PNG picture",
      "S3D: Info: Can not create gfx"};
  // Start-up's demonstration picture is the same file: reported the same way
  // once more by the effect's reload.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_EQ(lines.back(), "s3dframes: notes.txt: no frames written");
}

TEST_F(S3dFramesTest, WritesThePresentedFrameAndOneFramePerFlip) {
  writeDemo(20, 10);
  ASSERT_EQ(runFrames("TESTGFX/XXXDEMO.png --effect one-pix-vscan --calls 2 --shift-b -2 --seed 3 --out out"), 0);
  for (const char* name : {"present.png", "frame-000.png", "frame-001.png", "frame-002.png", "frame-003.png"})
    EXPECT_TRUE(std::filesystem::exists(path(std::string("out/") + name))) << name;
  EXPECT_FALSE(std::filesystem::exists(path("out/frame-004.png")));

  enablePngDecoder();
  const Sprite present = loadSprite(path("out/present.png"), 5);
  const Sprite even = loadSprite(path("out/frame-000.png"), 5);
  const Sprite odd = loadSprite(path("out/frame-001.png"), 5);
  int w = 0, h = 0;
  const Pixel* p = spritePixels(present, &w, &h);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(w, 20);
  ASSERT_EQ(h, 10);
  const Pixel* e = spritePixels(even, &w, &h);
  const Pixel* o = spritePixels(odd, &w, &h);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(o, nullptr);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const Pixel pic = testsupport::distinctPixel(x, y);
      ASSERT_EQ(p[y * 20 + x], pic);
      // No raster picture: each half-frame is its parity's columns on black.
      ASSERT_EQ(e[y * 20 + x], x % 2 == 0 ? pic : 0u) << x << "," << y;
      ASSERT_EQ(o[y * 20 + x], x % 2 == 1 ? pic : 0u) << x << "," << y;
    }
  freeSprite(present);
  freeSprite(even);
  freeSprite(odd);
}

TEST_F(S3dFramesTest, FlipReportOnTheScriptedClock) {
  writeDemo(20, 10);
  ASSERT_EQ(runFrames("TESTGFX/XXXDEMO.png --effect vscan-line --calls 3 --out out --flip-report flips.json"), 0);
  std::ifstream in(path("flips.json"));
  std::stringstream json;
  json << in.rdbuf();
  // Start-up's presented picture, the menu command's, then two per call.
  for (const char* part : {"\"flips\": 8,", "\"half_frames\": 6,", "\"timing_source\": \"return times\"",
                           "\"late\": {\"count\": 0,"})
    EXPECT_NE(json.str().find(part), std::string::npos) << part << "\n" << json.str();
  std::ifstream err("stderr.txt");
  std::string line;
  std::getline(err, line);
  // No display behind the scripted clock: the verdict says what it cannot know.
  EXPECT_EQ(line.rfind("Not clean: ", 0), 0u) << line;
  EXPECT_NE(line.find("refreshes per half-frame not known"), std::string::npos) << line;
  EXPECT_NE(line.find(" Details: flips 8 in 0.1 s at "), std::string::npos) << line;
}

std::string fileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --refresh puts a simulated display behind the window and --frame-rate
// paces the flips as s3dtool's does: the report counts the refreshes each
// half-frame stayed on and says in its verdict what that means. (The
// cadences and counts of every display and rate are in frame_rate_test.cpp;
// here the options reach them.)
TEST_F(S3dFramesTest, RefreshAndFrameRateGiveTheDisplaysCadence) {
  writeDemo(20, 10);
  const struct {
    const char* options;
    const char* cadence;  // as the JSON has it
    const char* verdict;  // how the verdict begins
  } rows[] = {
      {"--refresh 60", "1", "Clean run: 60 Hz display (simulated display), 1 refresh per half-frame: each "
                            "half-frame on a refresh of its own; no late flips, no eye swaps."},
      {"--refresh 120", "2", "Not clean: 120 Hz display (simulated display), 2 refreshes per half-frame: each "
                             "half-frame reaches both eyes; "},
      {"--refresh 120 --frame-rate 120", "1", "Clean run: 120 Hz display (simulated display), 1 refresh"},
      {"--refresh 144 --frame-rate display", "1", "Clean run: 144 Hz display (simulated display), 1 refresh"},
      {"--frame-rate 47 --refresh 144", "3", "Not clean: 144 Hz display (simulated display), 3 refreshes per "
                                            "half-frame: the eye order changes every flip; no late flips, no "
                                            "eye swaps; --frame-rate 144 or --frame-rate display gives 1"},
      {"--refresh 240 --frame-rate 120", "2", "Not clean: 240 Hz display (simulated display), 2 refreshes per "
                                             "half-frame: each half-frame reaches both eyes; "},
      {"--refresh 100 --frame-rate display", "1", "Clean run: 100 Hz display (simulated display), 1 refresh"},
      // An uncommon rate takes a clock of its own: still whole refreshes.
      {"--refresh 165 --frame-rate display", "1", "Clean run: 165 Hz display (simulated display), 1 refresh"},
      // Without a display there is nothing to count.
      {"--frame-rate display", "null", "Not clean: "},
  };
  const std::string frames = "TESTGFX/XXXDEMO.png --effect one-pix-vscan --calls 30 --out out --flip-report r.json ";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.options);
    ASSERT_EQ(runFrames(frames + row.options), 0);
    const std::string json = fileBytes(path("r.json")), said = fileBytes("stderr.txt");
    EXPECT_NE(json.find(std::string("\"cadence\": ") + row.cadence + ","), std::string::npos) << json.substr(0, 900);
    EXPECT_EQ(said.rfind(row.verdict, 0), 0u) << said;
    // Every flip is still a frame of its own: the display changes the
    // timing, never the pictures.
    EXPECT_TRUE(std::filesystem::exists(path("out/frame-059.png")));
    EXPECT_FALSE(std::filesystem::exists(path("out/frame-060.png")));
  }
  // No display: the figures are the return times', and the rate still paces.
  EXPECT_NE(fileBytes(path("r.json")).find("\"refresh_source\": \"estimated\""), std::string::npos);
}


// S3D_DRAW_KERNELS forces a kind of drawing kernels: every kind this
// processor has writes the very same frames; a name that is no kind is said
// on standard error, and the frames still come with the default kind.
TEST_F(S3dFramesTest, DrawKernelsSettingChangesNoPixel) {
  writeDemo(83, 41);
  writeRaster(3, 40, testsupport::distinctPixel);
  const std::string args = "TESTGFX/XXXDEMO.png --effect dynamic-vscan --calls 2 --shift-a 3 --seed 5 --out ";
  ASSERT_EQ(runFrames(args + "default"), 0);
  const std::string said = fileBytes("stderr.txt");
  const char* frames[] = {"present.png", "frame-000.png", "frame-001.png", "frame-002.png", "frame-003.png"};
  struct Unset {
    ~Unset() { unsetenv("S3D_DRAW_KERNELS"); }
  } unset;
  for (KernelKind kind : kKernelKinds) {
    if (!kernelKindAvailable(kind)) continue;
    const std::string name = kernelKindName(kind);
    SCOPED_TRACE(name);
    setenv("S3D_DRAW_KERNELS", name.c_str(), 1);
    ASSERT_EQ(runFrames(args + name), 0);
    EXPECT_EQ(fileBytes("stderr.txt"), said);
    for (const char* frame : frames)
      EXPECT_EQ(fileBytes(path(name + "/" + frame)), fileBytes(path(std::string("default/") + frame))) << frame;
  }
  setenv("S3D_DRAW_KERNELS", "sse9", 1);
  ASSERT_EQ(runFrames(args + "unknown"), 0);
  const std::string line = std::string("S3D_DRAW_KERNELS=sse9: not a kind of drawing kernels (baseline, avx2, ") +
                           "avx512); drawing with the " + kernelKindName(widestKernelKind()) + " kernels\n";
  EXPECT_NE(fileBytes("stderr.txt").find(line), std::string::npos) << fileBytes("stderr.txt");
  EXPECT_EQ(fileBytes(path("unknown/frame-003.png")), fileBytes(path("default/frame-003.png")));
}

}  // namespace
