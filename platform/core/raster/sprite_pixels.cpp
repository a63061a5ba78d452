// Sprite serial numbers, and a column grab's pixels made from its snapshot
// when first asked for.
#include "platform/core/raster/sprite_pixels.h"

using namespace s3d;

std::uint64_t nextSpriteSerial() {
  static std::uint64_t last = 0;
  return ++last;
}

const Pixel* spriteData(SpriteObject& sprite) {
  const std::size_t count = static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height);
  if (sprite.pixels.size() == count) return sprite.pixels.data();
  if (count == 0 || !allocatePixels(sprite.pixels, count)) return nullptr;
  if (const Snapshot* from = sprite.origin.get()) {
    for (int row = 0; row < sprite.height; ++row)
      for (int col = 0; col < sprite.width; ++col)
        sprite.pixels[static_cast<std::size_t>(row) * sprite.width + col] =
            from->at(sprite.originX + col, sprite.originY + row);
  }
  return sprite.pixels.data();
}
