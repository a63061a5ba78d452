// Shared set-up for the tests that run the program itself on the scripted
// window system: a scratch folder as the current directory, pictures written
// as BMP files (read by the platform itself), and a fresh headless run.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/shell.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/timing.h"
#include "tests/fixtures/pattern.h"


namespace testsupport {

// XRGB of the pixel at (x, y) of a test picture.
using PixelFn = std::function<std::uint32_t(int x, int y)>;

// Test pictures are BMP files, which the platform reads itself.
using fixture::distinctPixel;
inline bool writeBmp(const std::string& path, int width, int height, const PixelFn& pixel) {
  return fixture::writeBmpFile(path, width, height, pixel);
}

// A new empty folder under the system's temporary folder; a name that is
// taken is never reused, so parallel runs cannot share one.
inline std::filesystem::path makeScratchFolder() {
  static std::mt19937_64 names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("s3dtest-" + std::to_string(names()));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) return dir;
  }
  return {};
}

// Runs each test in a scratch folder that holds TESTGFX/, and restores the
// current directory afterwards.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = makeScratchFolder();
    ASSERT_FALSE(dir_.empty());
    std::filesystem::create_directory(dir_ / "TESTGFX");
    std::filesystem::current_path(dir_);
    resetCore();
    clearPicturePathOverride();
    clearFaults();
    seedRandom(1);
    // Flips never wait in tests: each look at the clock moves it on 1 ms.
    setClock(s3d::Clock{[] {
                     static std::int64_t t = 0;
                     return t += 1000;
                   },
                   [](std::int64_t) {}, 1000000});
    headless::Config c;
    c.maxFrames = 16;
    headless::reset(c);
  }
  void TearDown() override {
    clearFaults();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string demoPath() const { return demonstrationPicturePath(); }
  void writeDemo(int w, int h, const PixelFn& fn = distinctPixel) {
    ASSERT_TRUE(writeBmp(path("TESTGFX/XXXDEMO.png"), w, h, fn));
  }
  void writeRaster(int w, int h, const PixelFn& fn) {
    ASSERT_TRUE(writeBmp(path("TESTGFX/raster.png"), w, h, fn));
  }

  std::filesystem::path dir_, old_;
};

}  // namespace testsupport
