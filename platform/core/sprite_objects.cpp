// The tables of sprites and quads, and the snapshots that column grabs
// share.
#include "platform/core/sprite_objects.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include "platform/core/raster/kernel_choice.h"
#include "platform/core/raster/resample_cache.h"
#include "platform/core/scene_state.h"

using namespace s3d;

HandleTable<SpriteObject>& spriteTable() {
  static HandleTable<SpriteObject> table(HandleKind::Sprite);
  return table;
}

HandleTable<QuadObject>& quadTable() {
  static HandleTable<QuadObject> table(HandleKind::Quad);
  return table;
}

namespace {

// The last snapshot taken, while some sprite still holds it.
struct SnapshotCache {
  std::weak_ptr<const Snapshot> snapshot;
  const Pixel* target = nullptr;
  int width = 0, height = 0;  // the target's
  int top = 0, rows = 0;      // the target rows the snapshot holds
  std::uint64_t generation = 0;
};
SnapshotCache snapshotCache;

// The memory of the last snapshot let go. Slicing frees the old strips
// just before it cuts new ones, so the next snapshot takes memory that is
// already there instead of new pages.
PixelBuffer spareEven, spareOdd;

void releaseSnapshot(Snapshot* snapshot) {
  spareEven.swap(snapshot->even);
  spareOdd.swap(snapshot->odd);
  delete snapshot;
}

}  // namespace

// A snapshot of target rows top .. top + rows as they are now: the cached
// one while the target is unchanged since and it holds those rows, else a
// new copy of just them. Strips of one slicing are all cut from the same
// rows, the picture's, so the rows below it are never copied. Row 0 of the
// snapshot is target row top; rows the target does not have are black.
// nullptr when the memory cannot be had.
std::shared_ptr<const Snapshot> snapshotOf(const Pixel* target, int width, int height, int top, int rows) {
  SnapshotCache& c = snapshotCache;
  if (c.target == target && c.width == width && c.height == height && c.generation == targetGeneration() &&
      c.top == top && c.rows == rows) {
    if (std::shared_ptr<const Snapshot> kept = c.snapshot.lock()) return kept;
  }
  const int evenWidth = (width + 1) / 2, oddWidth = width / 2;
  std::shared_ptr<Snapshot> made;
  try {
    auto* raw = new Snapshot;
    raw->even.swap(spareEven);
    raw->odd.swap(spareOdd);
    made = std::shared_ptr<Snapshot>(raw, releaseSnapshot);
    // Every pixel is written below, so what the kept memory held is no matter.
    made->even.resize(static_cast<std::size_t>(evenWidth) * static_cast<std::size_t>(rows));
    made->odd.resize(static_cast<std::size_t>(oddWidth) * static_cast<std::size_t>(rows));
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  for (int y = 0; y < rows; ++y) {
    Pixel* even = made->even.data() + static_cast<std::size_t>(y) * evenWidth;
    Pixel* odd = made->odd.data() + static_cast<std::size_t>(y) * oddWidth;
    const std::int64_t from = std::int64_t{top} + y;
    if (from >= 0 && from < height) {
      splitColumns(target + static_cast<std::size_t>(from) * width, width, even, odd);
    } else {
      std::fill(even, even + evenWidth, Pixel{0});
      std::fill(odd, odd + oddWidth, Pixel{0});
    }
  }
  made->evenWidth = evenWidth;
  made->oddWidth = oddWidth;
  made->width = width;
  made->height = rows;
  c = SnapshotCache{made, target, width, height, top, rows, targetGeneration()};
  return made;
}

void dropSpareSnapshot() {
  PixelBuffer().swap(spareEven);
  PixelBuffer().swap(spareOdd);
}

void freeAllSprites() {
  forgetResampledSprite(0);
  spriteTable().clear();
  dropSpareSnapshot();
}
