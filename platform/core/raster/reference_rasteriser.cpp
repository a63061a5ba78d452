// The straightforward software rasteriser: one axis-aligned textured
// rectangle, nearest texel, colour key, and the blend factors of the 3D
// device (codes 1..13) in exact integer arithmetic, row after row. The
// batched rasteriser (batch_building.cpp, row_drawing.cpp) must give exactly what this gives for
// the same draws one after the other; this one is kept as its yardstick and
// for draws that cannot wait. It draws only axis-aligned rectangles with a
// white vertex colour: no rotation, no filtering, no per-vertex colours, and
// the target's alpha is always 1.
#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>
#include "platform/core/raster/blend.h"
#include "platform/clip.h"
#include "platform/core/raster/reference_rasteriser.h"

using namespace s3d;

using namespace blend;

void rasteriseQuad(const Pixel* texels, int sw, int sh, Pixel key, int w, int h, int x, int y, int alpha,
                   int srcCode, int dstCode, Pixel* target, int targetWidth, int targetHeight) {
  if (!texels || !target || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || targetWidth <= 0 || targetHeight <= 0)
    return;

  const ClipRect clip = clipToArea(x, y, w, h, targetWidth, targetHeight);
  if (clip.empty()) return;
  const std::int64_t x0 = clip.x0, y0 = clip.y0, x1 = clip.x1, y1 = clip.y1;

  const Setting setting = settingOf(srcCode, dstCode, alpha);
  const Mode mode = setting.mode;
  const Factor fs = setting.src;
  const Factor fd = setting.dst;
  if (mode == Mode::Keep) return;

  // Nearest texel of each destination column, taken at the pixel's centre:
  // floor(((px - x) + 0.5) * sw / w), exactly. Made once per draw so the
  // row loop only indexes.
  static std::vector<int> columns;
  const std::size_t count = static_cast<std::size_t>(x1 - x0);
  try {
    columns.resize(count);
  } catch (const std::bad_alloc&) {
    return;
  } catch (const std::length_error&) {
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t dx = x0 + static_cast<std::int64_t>(i) - x;
    columns[i] = static_cast<int>(((2 * dx + 1) * sw) / (2 * std::int64_t{w}));
  }

  key &= 0xFFFFFFu;
  const int* col = columns.data();
  for (std::int64_t py = y0; py < y1; ++py) {
    const std::int64_t ty = ((2 * (py - y) + 1) * sh) / (2 * std::int64_t{h});
    const Pixel* srcRow = texels + ty * sw;
    Pixel* dstRow = target + py * targetWidth + x0;
    switch (mode) {
      case Mode::Copy:
        for (std::size_t i = 0; i < count; ++i) {
          const Pixel t = srcRow[col[i]] & 0xFFFFFFu;
          if (t != key) dstRow[i] = t;
        }
        break;
      case Mode::Constant:
        for (std::size_t i = 0; i < count; ++i) {
          const Pixel t = srcRow[col[i]] & 0xFFFFFFu;
          if (t != key) dstRow[i] = mixConstant(t, dstRow[i], fs.value, fd.value);
        }
        break;
      case Mode::General:
        for (std::size_t i = 0; i < count; ++i) {
          const Pixel t = srcRow[col[i]] & 0xFFFFFFu;
          if (t != key) dstRow[i] = mixGeneral(t, dstRow[i], fs, fd);
        }
        break;
      case Mode::Keep:
        break;
    }
  }
}
