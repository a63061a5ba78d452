// The software rasteriser of quads: one at a time (reference_rasteriser.cpp), the
// yardstick, and a scene's draws together (row_drawing.cpp), the fast path
// that gives the same pixels. How the batched one works: docs/rasteriser.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/core/raster/kernel_choice.h"
#include "platform/core/raster/scene_state.h"
#include "platform/types.h"

// Draws sw x sh texels stretched to w x h with their top-left corner at
// (x, y) into the target, clipped, keyed and blended with the given codes.
// One quad at a time, row by row: the yardstick of the batched rasteriser.
void rasteriseQuad(const s3d::Pixel* texels, int sw, int sh, s3d::Pixel key, int w, int h, int x, int y, int alpha,
                   int srcCode, int dstCode, s3d::Pixel* target, int targetWidth, int targetHeight);

// Draws the draws into the target as if one after the other with
// rasteriseQuad, visiting the pixels in whatever order is fastest; with
// clearFirst, as if the target were filled with that pixel before them.
void rasteriseDraws(const PendingDraw* draws, std::size_t count, s3d::Pixel* target, int targetWidth,
                    int targetHeight, const s3d::Pixel* clearFirst = nullptr);
// Forgets the samples the batched rasteriser keeps of a sprite (0: of all).
void forgetResampledSprite(std::uint64_t serial);
