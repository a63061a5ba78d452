// A drawQuad waiting in the scene for the batched rasteriser, with
// everything that decides its pixels taken at the call. The sprite stays
// alive until then: freeing a sprite rasterises the waiting draws first.
#pragma once
#include "platform/core/raster/sprite_pixels.h"
#include "platform/screen.h"
#include "platform/types.h"

struct PendingDraw {
  SpriteObject* sprite = nullptr;
  int width = 0, height = 0;  // the quad's zoom at the call
  int x = 0, y = 0;
  int alpha = 255;            // clamped to 0..255
  int srcBlend = s3d::kBlendSrcAlpha, dstBlend = s3d::kBlendInvSrcAlpha;
  s3d::Pixel key = 0;              // the sprite's colour key at the call, as a pixel
};
