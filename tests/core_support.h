// Shared set-up for the tests of the drawing core: a fresh core with a small
// screen in a headless window, sprites made straight from letter grids, and
// the screen read back as letter grids, so expected pictures can be written
// out by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/raster/kernel_choice.h"
#include "platform/core/raster/reference_rasteriser.h"
#include "platform/core/raster/row_drawing.h"
#include "platform/core/raster/resample_cache.h"
#include "platform/core/sprite_objects.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/sprites.h"
#include "platform/timing.h"
#include "platform/windowing.h"


namespace coretest {

using Grid = std::vector<std::string>;

// '.' is black, 'M' magenta, 'a'..'z' distinct colours that are neither.
inline s3d::Pixel letterPixel(char c) {
  if (c == '.') return 0;
  if (c == 'M') return 0xFF00FF;
  return 0x010203u * static_cast<s3d::Pixel>(c - 'a' + 1);
}
inline char pixelLetter(s3d::Pixel p) {
  for (char c = 'a'; c <= 'z'; ++c)
    if (letterPixel(c) == p) return c;
  return p == 0 ? '.' : p == 0xFF00FF ? 'M' : '?';
}
inline s3d::Colour letterColour(char c) { return s3d::pixelToColour(letterPixel(c)); }

// A sprite holding exactly these pixels, placed in the core's table the way
// loadSprite and grabSprite place theirs.
inline s3d::Sprite spriteFromPixels(int width, int height, std::vector<s3d::Pixel> pixels, int mode = 5) {
  auto s = std::make_unique<SpriteObject>();
  s->width = width;
  s->height = height;
  s->pixels = std::move(pixels);
  s->textureCapable = (mode & 4) != 0;
  return spriteTable().add(std::move(s));
}
inline s3d::Sprite spriteFromGrid(const Grid& rows, int mode = 5) {
  std::vector<s3d::Pixel> pixels;
  for (const std::string& row : rows)
    for (char c : row) pixels.push_back(letterPixel(c));
  return spriteFromPixels(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()),
                          std::move(pixels), mode);
}

// The rectangle (x, y, w, h) of a width x height picture; '!' past its edges.
inline Grid gridOf(const s3d::Pixel* pixels, int width, int height, int x, int y, int w, int h) {
  Grid g;
  for (int row = y; row < y + h; ++row) {
    std::string line;
    for (int col = x; col < x + w; ++col)
      line += row < 0 || row >= height || col < 0 || col >= width ? '!' : pixelLetter(pixels[row * width + col]);
    g.push_back(line);
  }
  return g;
}

// Every test starts with no screen, sprite, quad or fault, a clock that
// never really sleeps, and a screen of the given size open in a window.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetCore();
    clearFaults();
    headless::reset();
    // Each look at the clock moves it on one tick; a sleep moves it on.
    setClock(s3d::Clock{[] { return fakeTime++; }, [](std::int64_t n) { fakeTime += n; }, 1000000});
    openScreen(8, 8);
  }
  void TearDown() override {
    resetCore();
    clearFaults();
    useSystemClock();
  }

  void openScreen(int w, int h) {
    window_ = openWindow(0, 0, w, h, "core");
    ASSERT_NE(window_, 0u);
    ASSERT_NE(openScreenInWindow(windowHandle(window_), 0, 0, w, h, 0, 0, 0), 0);
  }

  Grid screenGrid() const {
    int w = 0, h = 0;
    const s3d::Pixel* p = screenPixels(&w, &h);
    return p ? gridOf(p, w, h, 0, 0, w, h) : Grid{};
  }
  Grid screenGrid(int x, int y, int w, int h) const {
    int sw = 0, sh = 0;
    const s3d::Pixel* p = screenPixels(&sw, &sh);
    return p ? gridOf(p, sw, sh, x, y, w, h) : Grid{};
  }
  s3d::Pixel screenAt(int x, int y) const {
    int w = 0, h = 0;
    return screenPixels(&w, &h)[y * w + x];
  }

  // A quad of the grid, drawn once inside its own scene.
  s3d::Quad quadOf(const Grid& rows) { return createQuad(spriteFromGrid(rows)); }
  void drawInScene(s3d::Quad q, int x, int y, int alpha = 255) {
    ASSERT_EQ(beginQuads(), 1);
    drawQuad(q, x, y, alpha);
    endQuads();
  }

  static inline std::int64_t fakeTime = 0;
  s3d::WindowId window_ = 0;
};

}  // namespace coretest
