// The tables of sprites and quads the drawing core keeps, with the
// snapshots column grabs share. Not part of the seam; nothing outside
// platform/core includes it.
#pragma once
#include <cstdint>
#include <memory>
#include "platform/core/handles.h"
#include "platform/core/raster/sprite_pixels.h"
#include "platform/types.h"

// Frees the memory kept from the last snapshot for the next one.
void dropSpareSnapshot();
// A snapshot of target rows top .. top + rows as they are now, shared while
// the target stays unchanged; nullptr when the memory cannot be had.
std::shared_ptr<const Snapshot> snapshotOf(const s3d::Pixel* target, int width, int height, int top, int rows);

struct QuadObject {
  s3d::Sprite sprite = 0;  // not owned: the sprite may be freed under the quad
  int width = 0;      // zoom size; <= 0 draws nothing
  int height = 0;
};

HandleTable<SpriteObject>& spriteTable();
HandleTable<QuadObject>& quadTable();
// Frees every sprite, with what the rasteriser kept of them and the spare
// snapshot memory.
void freeAllSprites();
