// The fast path of the rasteriser: a scene's draws together, row by row,
// giving the same pixels as reference_rasteriser.h one quad at a time. How
// it works: docs/rasteriser.md.
#pragma once
#include <cstddef>
#include "platform/core/raster/pending_draw.h"
#include "platform/types.h"

// Draws the draws into the target as if one after the other with
// rasteriseQuad, visiting the pixels in whatever order is fastest; with
// clearFirst, as if the target were filled with that pixel before them.
void rasteriseDraws(const PendingDraw* draws, std::size_t count, s3d::Pixel* target, int targetWidth,
                    int targetHeight, const s3d::Pixel* clearFirst = nullptr);
