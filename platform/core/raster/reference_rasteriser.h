// The software rasteriser of quads, one at a time: the yardstick that the
// batched one (row_drawing.h) is held to. How the batched one works:
// docs/rasteriser.md.
#pragma once
#include "platform/types.h"

// Draws sw x sh texels stretched to w x h with their top-left corner at
// (x, y) into the target, clipped, keyed and blended with the given codes.
// One quad at a time, row by row: the yardstick of the batched rasteriser.
void rasteriseQuad(const s3d::Pixel* texels, int sw, int sh, s3d::Pixel key, int w, int h, int x, int y, int alpha,
                   int srcCode, int dstCode, s3d::Pixel* target, int targetWidth, int targetHeight);
