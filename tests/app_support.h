// Shared set-up for the tests that run the program itself on the scripted
// window system: a scratch folder as the current directory, pictures written
// as BMP files (read by the platform itself), and a fresh headless run.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/shell.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/headless/headless.h"
#include "platform/timing.h"

namespace testsupport {

// XRGB of the pixel at (x, y) of a test picture.
using PixelFn = std::function<std::uint32_t(int x, int y)>;

// A 24-bit bottom-up BMP.
inline bool writeBmp(const std::string& path, int width, int height, const PixelFn& pixel) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes) * height;
  std::vector<unsigned char> b(54 + dataSize, 0);
  auto put16 = [&](int at, unsigned v) { b[at] = v & 255; b[at + 1] = (v >> 8) & 255; };
  auto put32 = [&](int at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  for (int y = 0; y < height; ++y) {
    unsigned char* row = &b[54 + static_cast<std::size_t>(height - 1 - y) * rowBytes];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixel(x, y);
      row[x * 3 + 0] = p & 255;
      row[x * 3 + 1] = (p >> 8) & 255;
      row[x * 3 + 2] = (p >> 16) & 255;
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// A picture whose every pixel differs from its neighbours and is neither
// black nor magenta, so misplaced columns show.
inline std::uint32_t patternPixel(int x, int y) {
  return 0x010101u + ((static_cast<std::uint32_t>(x) * 37u) % 200u << 16) +
         ((static_cast<std::uint32_t>(y) * 53u) % 200u << 8) + (static_cast<std::uint32_t>(x + y) % 200u);
}

// Runs each test in a scratch folder that holds TESTGFX/, and restores the
// current directory afterwards.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/s3dtest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directory(dir_ / "TESTGFX");
    std::filesystem::current_path(dir_);
    clearPicturePathOverride();
    clearFaults();
    seedRandom(1);
    // Flips never wait in tests: each look at the clock moves it on 1 ms.
    setClock(Clock{[] {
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
  void writeDemo(int w, int h, const PixelFn& fn = patternPixel) {
    ASSERT_TRUE(writeBmp(path("TESTGFX/XXXDEMO.png"), w, h, fn));
  }
  void writeRaster(int w, int h, const PixelFn& fn) {
    ASSERT_TRUE(writeBmp(path("TESTGFX/raster.png"), w, h, fn));
  }

  std::filesystem::path dir_, old_;
};

}  // namespace testsupport
