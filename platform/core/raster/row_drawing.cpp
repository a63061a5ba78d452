// Drawing a built batch: the target visited once, row by row, each row
// taking the groups in order. Copying runs and draws go through the row
// kernels of the chosen instruction-set kind (row_kernels.h); blending ones,
// which scenes seldom hold, pixel by pixel here.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/core/raster/draw_batch.h"
#include "platform/core/raster/reference_rasteriser.h"
#include "platform/core/raster/row_drawing.h"
#include "platform/core/raster/resample_cache.h"
#include "platform/core/raster/kernel_choice.h"

using namespace s3d;

using namespace blend;

namespace {

RunRow runRow(const Batch& b, const Run& run, int r) {
  RunRow rr;
  if (r < run.key.y0 || r >= run.key.y1) return rr;
  if (const Snapshot* from = run.key.snapshot) {
    const std::int64_t row = r + run.key.rowShift;
    rr.even = from->even.data() + row * from->evenWidth;
    rr.odd = from->odd.data() + row * from->oddWidth;
    rr.on = true;
  } else {
    rr.texel = b.texelArena[run.key.texels + static_cast<std::size_t>(r - run.key.y0)] & kColourBits;
    rr.on = rr.texel != run.key.key;
  }
  return rr;
}

// The lanes of one block of a run, pixel by pixel, in any blend.
inline void runLanesPlain(const Run& run, const RunRow& rr, int column, std::uint32_t mask, Pixel* dstRow) {
  for (std::uint32_t m = mask; m; m &= m - 1) {
    const int c = column + __builtin_ctz(m);
    const std::int64_t sc = c - run.key.colShift;
    const Pixel t = rr.even ? (sc & 1 ? rr.odd[sc >> 1] : rr.even[sc >> 1]) & kColourBits : rr.texel;
    if (t != run.key.key) dstRow[c] = apply(run.setting, t, dstRow[c]);
  }
}

// The texel under target column x0 + i of a wide draw, from its texel row.
inline Pixel wideTexel(const WideOp& op, const Pixel* srcRow, const int* columns, int i) {
  return (op.identityColumns ? srcRow[op.x0 - op.x + i] : srcRow[columns[i]]) & kColourBits;
}

void wideRowPlain(const WideOp& op, const Pixel* srcRow, const int* columns, Pixel* keep, Pixel* dstRow) {
  const int n = op.x1 - op.x0;
  for (int i = 0; i < n; ++i) {
    const Pixel t = op.resampled ? srcRow[i] : wideTexel(op, srcRow, columns, i);
    if (keep) keep[i] = t;
    if (t != op.key) dstRow[i] = apply(op.setting, t, dstRow[i]);
  }
}

// Where a wide draw reads and keeps its texels for row r.
struct WideRow {
  const Pixel* src;
  Pixel* keep;
  const int* columns;
};
WideRow wideRow(const Batch& b, const WideOp& op, int r) {
  const std::size_t n = static_cast<std::size_t>(op.x1 - op.x0);
  const std::size_t row = static_cast<std::size_t>(r - op.y0);
  return {op.resampled ? op.resampled + row * n : op.texels + texelRow(r, op.y, op.sh, op.h) * op.sw,
          op.keep ? op.keep + row * n : nullptr, b.columnArena.data() + op.columns};
}

void drawWideRow(const Batch& b, const RowKernels& k, const WideOp& op, int r, Pixel* dstRow) {
  const WideRow w = wideRow(b, op, r);
  if (op.setting.mode == Mode::Copy) return k.wideCopyRow(op, w.src, w.columns, w.keep, dstRow + op.x0);
  wideRowPlain(op, w.src, w.columns, w.keep, dstRow + op.x0);
}

// Group g and the next one in one pass (see Group::overlaidByNext); false
// when this row needs them one after the other.
bool drawOverlaidRow(const Batch& b, const RowKernels& k, const Group& g, const Group& next, int r, Pixel* dstRow,
                     bool& clear) {
  const WideOp& op = b.wides[g.wideFirst];
  const Run& run = b.runs[next.runFirst];
  if (r < op.y0 || r >= op.y1) return false;
  const RunRow rr = runRow(b, run, r);
  if (!rr.on) return false;
  if (clear) k.fillRow(dstRow, b.width, b.clearColour), clear = false;
  const WideRow w = wideRow(b, op, r);
  k.wideCopyOverlaidRow(op, w.src, w.columns, w.keep, b.blocks.data() + run.blockFirst, rr.texel, dstRow + op.x0);
  return true;
}

void drawRunRow(const Batch& b, const RowKernels& k, const Run& run, const RunRow& rr, Pixel* dstRow) {
  if (!rr.on) return;
  const RunBlock* blocks = b.blocks.data();
  if (run.setting.mode == Mode::Copy) return k.runRow(run, rr, blocks + run.blockFirst, blocks + run.blockEnd, dstRow);
  for (std::size_t i = run.blockFirst; i < run.blockEnd; ++i)
    runLanesPlain(run, rr, blocks[i].column, blocks[i].mask, dstRow);
}

// Draws one group into one row. `clear`: the row still waits for its clear,
// which is done first, or put together with the group's pair.
void drawGroupRow(const Batch& b, const RowKernels& k, const Group& g, int r, Pixel* dstRow, bool& clear) {
  if (r < g.rowFirst || r >= g.rowEnd) return;
  if (g.pair) {
    const Run& first = b.runs[g.runFirst];
    const Run& second = b.runs[g.runFirst + 1];
    const RunRow a = runRow(b, first, r);
    RunRow s = runRow(b, second, r);
    const RunBlock* blocks = b.blocks.data();
    const PairBlock* pairs = b.pairBlocks.data();
    if (a.on && !s.on && !s.even && clear && g.pairCoversRow) {
      // The texel run leaves this row alone: drawn as its key, it does.
      s.texel = second.key.key;
      s.on = true;
    }
    if (a.on && s.on && clear && g.pairCoversRow) {
      clear = false;
      return k.pairRow(first, a, second, s, blocks, pairs + g.pairFirst, pairs + g.pairEnd, b.width, b.clearColour,
                       true, dstRow);
    }
    if (clear) k.fillRow(dstRow, b.width, b.clearColour), clear = false;
    for (std::size_t i = g.wideFirst; i < g.wideEnd; ++i) {
      const WideOp& op = b.wides[i];
      if (r >= op.y0 && r < op.y1) drawWideRow(b, k, op, r, dstRow);
    }
    if (a.on && s.on)
      return k.pairRow(first, a, second, s, blocks, pairs + g.pairFirst, pairs + g.pairEnd, b.width, b.clearColour,
                       false, dstRow);
    drawRunRow(b, k, first, a, dstRow);
    drawRunRow(b, k, second, s, dstRow);
    return;
  }
  if (clear) k.fillRow(dstRow, b.width, b.clearColour), clear = false;
  for (std::size_t i = g.wideFirst; i < g.wideEnd; ++i) {
    const WideOp& op = b.wides[i];
    if (r >= op.y0 && r < op.y1) drawWideRow(b, k, op, r, dstRow);
  }
  for (std::size_t i = g.runFirst; i < g.runEnd; ++i) drawRunRow(b, k, b.runs[i], runRow(b, b.runs[i], r), dstRow);
}

// Allocates nothing: every group is built before the first pixel is written.
void drawRows(Batch& b) {
  int rowFirst = b.height, rowEnd = 0;
  for (const Group& g : b.groups)
    if (g.rowFirst < g.rowEnd) rowFirst = std::min(rowFirst, g.rowFirst), rowEnd = std::max(rowEnd, g.rowEnd);
  if (b.clear) rowFirst = 0, rowEnd = b.height;
  const RowKernels& k = rowKernels();
  for (int r = rowFirst; r < rowEnd; ++r) {
    Pixel* dstRow = b.target + static_cast<std::size_t>(r) * b.width;
    bool clear = b.clear;
    for (std::size_t i = 0; i < b.groups.size(); ++i) {
      const Group& g = b.groups[i];
      if (g.overlaidByNext && drawOverlaidRow(b, k, g, b.groups[i + 1], r, dstRow, clear)) {
        ++i;
        continue;
      }
      drawGroupRow(b, k, g, r, dstRow, clear);
    }
    if (clear) k.fillRow(dstRow, b.width, b.clearColour);
  }
}

}  // namespace

void rasteriseDraws(const PendingDraw* draws, std::size_t count, Pixel* target, int targetWidth, int targetHeight,
                    const Pixel* clearFirst) {
  if (!target || targetWidth <= 0 || targetHeight <= 0) return;
  Batch& b = batch();
  b.target = target;
  b.width = targetWidth;
  b.height = targetHeight;
  b.words = (targetWidth + 63) / 64;
  b.clear = clearFirst != nullptr;
  b.clearColour = clearFirst ? *clearFirst & kColourBits : 0;
  b.settingSrc = b.settingDst = b.settingAlpha = -1;
  bool built = false;
  try {
    buildBatch(b, draws, count);
    built = true;
  } catch (const std::bad_alloc&) {
  }
  if (built) {
    drawRows(b);
  } else {
    // Out of memory for the batch, before anything was drawn: one quad at a
    // time after all.
    if (b.clear) std::fill(target, target + static_cast<std::size_t>(targetWidth) * targetHeight, b.clearColour);
    for (std::size_t i = 0; draws && i < count; ++i) {
      const PendingDraw& d = draws[i];
      rasteriseQuad(spriteData(*d.sprite), d.sprite->width, d.sprite->height, d.key, d.width, d.height, d.x, d.y,
                    d.alpha, d.srcBlend, d.dstBlend, target, targetWidth, targetHeight);
    }
  }
  finishResampling(b, built);
  // Keep the arenas' memory for the next batch, unless one was huge.
  if (b.texelArena.capacity() > (std::size_t{1} << 22)) std::vector<Pixel>().swap(b.texelArena);
  if (b.columnArena.capacity() > (std::size_t{1} << 22)) std::vector<int>().swap(b.columnArena);
  if (b.bitArena.capacity() > (std::size_t{1} << 20)) std::vector<std::uint64_t>().swap(b.bitArena);
}
