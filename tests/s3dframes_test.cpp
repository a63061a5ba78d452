// The s3dframes command: its frames are the program's, and bad arguments
// are refused with a usage line and exit code 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app_support.h"
#include "platform/diagnostics.h"
#include "platform/sprites.h"

using testsupport::ProgramTest;

namespace {

int runFrames(const std::string& args) {
  const std::string command = std::string(S3D_S3DFRAMES) + " " + args + " 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using S3dFramesTest = ProgramTest;

TEST_F(S3dFramesTest, RefusesBadArguments) {
  writeDemo(20, 10);
  const char* bad[] = {
      "",
      "TESTGFX/XXXDEMO.png --out o",
      "TESTGFX/XXXDEMO.png --effect sideways --out o",
      "TESTGFX/XXXDEMO.png --effect no-s3d",
      "TESTGFX/XXXDEMO.png --effect no-s3d --out o --calls many",
      "TESTGFX/XXXDEMO.png --effect no-s3d --out o --shift-a 2147483648",
      "TESTGFX/XXXDEMO.png --effect no-s3d --out o --desktop 100",
      "TESTGFX/XXXDEMO.png --effect no-s3d --out o --bogus 1",
      "TESTGFX/XXXDEMO.png --effect no-s3d --out",
      "TESTGFX/XXXDEMO.png --effect no-s3d --out o --flip-report",
  };
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    EXPECT_EQ(runFrames(args), 2);
    std::ifstream err("stderr.txt");
    std::string line;
    std::getline(err, line);
    EXPECT_EQ(line.rfind("usage: s3dframes", 0), 0u) << line;
  }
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
      const Pixel pic = testsupport::patternPixel(x, y);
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
  EXPECT_EQ(line.rfind("flips 8 in 0.1 s at ", 0), 0u) << line;
}

}  // namespace
