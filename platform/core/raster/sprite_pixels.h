// A sprite as the rasteriser reads it: its size, its texels (or the snapshot
// rows a column grab shares until someone asks for its pixels) and its
// serial number. The tables that hold sprites are the core's
// (platform/core/sprite_objects.h).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/core/raster/pixel_buffers.h"
#include "platform/types.h"

// A copy of some whole rows of a drawing target, shared by the column
// sprites grabbed from them while the target stayed unchanged. Kept as two
// planes, the even columns and the odd ones: a half-frame draws the strips
// of one parity, so it reads one plane, half the memory.
struct Snapshot {
  int width = 0;
  int height = 0;
  int evenWidth = 0;  // (width + 1) / 2, the row stride of `even`
  int oddWidth = 0;   // width / 2, the row stride of `odd`
  PixelBuffer even, odd;
  s3d::Pixel at(int x, int y) const {
    return x & 1 ? odd[static_cast<std::size_t>(y) * oddWidth + (x >> 1)]
                 : even[static_cast<std::size_t>(y) * evenWidth + (x >> 1)];
  }
};

// Every sprite made gets the next number, never reused, so a cache can tell
// a sprite from a later one at the same address.
std::uint64_t nextSpriteSerial();

struct SpriteObject {
  std::uint64_t serial = nextSpriteSerial();
  int width = 0;
  int height = 0;
  // XRGB, row stride = width. Column grabs leave it empty until someone
  // asks for the pixels (spriteData): their content is the rectangle
  // (originX, originY, width, height) of `origin`, or black without one.
  std::vector<s3d::Pixel> pixels;
  bool textureCapable = false;
  s3d::Colour colourKey = s3d::kBlack;
  std::shared_ptr<const Snapshot> origin;
  int originX = 0;
  int originY = 0;
};

// The sprite's width * height pixels, made from its origin (or black) on
// first use; nullptr when that memory cannot be had.
const s3d::Pixel* spriteData(SpriteObject& sprite);
