// The resampling cache: one stretched draw's samples, kept once the same
// draw (sprite, place, size, clipping) is seen in a second scene.
#include "platform/core/raster/resample_cache.h"

#include <new>
#include <stdexcept>

#include "platform/core/raster/reference_rasteriser.h"
#include "platform/core/raster/kernel_choice.h"

namespace {

// Which texels a stretched draw samples into which target rectangle.
struct ResampleKey {
  std::uint64_t serial = 0;
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool operator==(const ResampleKey&) const = default;
};

// One stretched draw's samples, kept from one scene to the next. A draw is
// kept once it is seen a second time, so a draw made once costs nothing.
struct ResampleCache {
  ResampleKey seen;
  bool haveSeen = false;
  ResampleKey key;
  PixelBuffer pixels;  // every pixel is written before the cache is ready
  bool ready = false;
  bool inUse = false;  // a draw of the batch reads or fills it
};

ResampleCache& resampleCache() {
  static ResampleCache c;
  return c;
}

}  // namespace

void useResampleCache(WideOp& op, const SpriteObject& sprite) {
  ResampleCache& c = resampleCache();
  const ResampleKey key{sprite.serial, op.x, op.y, op.w, op.h, op.x0, op.x1, op.y0, op.y1};
  if (c.ready && c.key == key) {
    op.resampled = c.pixels.data();
    c.inUse = true;
    return;
  }
  if (c.inUse) return;  // another draw of this batch has it
  if (!(c.haveSeen && c.seen == key)) {
    c.seen = key;
    c.haveSeen = true;
    return;
  }
  const std::size_t count = static_cast<std::size_t>(op.x1 - op.x0) * static_cast<std::size_t>(op.y1 - op.y0);
  c.ready = false;
  try {
    c.pixels.resize(count);
  } catch (const std::bad_alloc&) {
    PixelBuffer().swap(c.pixels);
    return;
  } catch (const std::length_error&) {
    PixelBuffer().swap(c.pixels);
    return;
  }
  c.key = key;
  c.inUse = true;
  op.keep = c.pixels.data();
}

void finishResampling(const Batch& b, bool drawn) {
  ResampleCache& c = resampleCache();
  for (const WideOp& op : b.wides)
    if (drawn && op.keep) c.ready = true;
  c.inUse = false;
}

void forgetResampledSprite(std::uint64_t serial) {
  ResampleCache& c = resampleCache();
  if (serial != 0 && c.key.serial != serial && c.seen.serial != serial) return;
  c = ResampleCache{};
}
