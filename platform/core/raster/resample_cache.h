// The samples of one stretched draw, kept from one scene to the next: a
// picture drawn stretched at the same place every frame is sampled once.
#pragma once
#include <cstdint>

#include "platform/core/raster/draw_batch.h"

// Where a copying stretched draw reads its texels: samples kept from an
// earlier scene (op.resampled), or sampling now and keeping them (op.keep)
// when it was seen before.
void useResampleCache(WideOp& op, const SpriteObject& sprite);
// The batch is done (drawn: its rows were written by the batch): samples it
// kept are ready for the next one, and the cache is free again.
void finishResampling(const Batch& b, bool drawn);
// Forgets the samples kept of a sprite (0: of all).
void forgetResampledSprite(std::uint64_t serial);
