// The software rasteriser behind drawQuad: one axis-aligned textured
// rectangle, nearest texel, colour key, and the blend factors of the 3D
// device (codes 1..13) in exact integer arithmetic. It draws only
// axis-aligned rectangles with a white vertex colour: no rotation, no
// filtering, no per-vertex colours, and the target's alpha is always 1.
#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include "platform/core/core_state.h"

namespace {

// A blend factor in 1/255 steps: a constant, or one that follows the source
// or destination channel it multiplies.
enum class FactorKind { Constant, SrcColour, InvSrcColour, DstColour, InvDstColour };
struct Factor {
  FactorKind kind = FactorKind::Constant;
  int value = 0;  // for Constant, 0..255
};

// The destination has no alpha of its own (XRGB), so dest alpha is 1.
Factor factorOf(int code, int alpha) {
  switch (code) {
    case 1: return {FactorKind::Constant, 0};
    case 2: return {FactorKind::Constant, 255};
    case 3: return {FactorKind::SrcColour, 0};
    case 4: return {FactorKind::InvSrcColour, 0};
    case 5: return {FactorKind::Constant, alpha};
    case 6: return {FactorKind::Constant, 255 - alpha};
    case 7: return {FactorKind::Constant, 255};
    case 8: return {FactorKind::Constant, 0};
    case 9: return {FactorKind::DstColour, 0};
    case 10: return {FactorKind::InvDstColour, 0};
    case 11: return {FactorKind::Constant, 0};  // min(As, 1 - Ad) with Ad = 1
    default: return {FactorKind::Constant, 0};
  }
}

// Codes 12 and 13 set both factors from the source code alone. Given as a
// destination code they stand for the destination half of that pair.
void resolvePairs(int& src, int& dst) {
  if (src == 12) {
    src = 5;
    dst = 6;
  } else if (src == 13) {
    src = 6;
    dst = 5;
  } else if (dst == 12) {
    dst = 6;
  } else if (dst == 13) {
    dst = 5;
  }
}

inline int factorValue(const Factor& f, int s, int d) {
  switch (f.kind) {
    case FactorKind::Constant: return f.value;
    case FactorKind::SrcColour: return s;
    case FactorKind::InvSrcColour: return 255 - s;
    case FactorKind::DstColour: return d;
    case FactorKind::InvDstColour: return 255 - d;
  }
  return 0;
}

// Rounded to nearest, so a factor of 255 against 0 gives the channel exactly.
inline int mixChannel(int s, int fs, int d, int fd) {
  const int v = (s * fs + d * fd + 127) / 255;
  return v > 255 ? 255 : v;
}

inline Pixel mixConstant(Pixel src, Pixel dst, int fs, int fd) {
  return static_cast<Pixel>(mixChannel((src >> 16) & 255, fs, (dst >> 16) & 255, fd) << 16) |
         static_cast<Pixel>(mixChannel((src >> 8) & 255, fs, (dst >> 8) & 255, fd) << 8) |
         static_cast<Pixel>(mixChannel(src & 255, fs, dst & 255, fd));
}

inline Pixel mixGeneral(Pixel src, Pixel dst, const Factor& fs, const Factor& fd) {
  Pixel out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int s = static_cast<int>((src >> shift) & 255);
    const int d = static_cast<int>((dst >> shift) & 255);
    out |= static_cast<Pixel>(mixChannel(s, factorValue(fs, s, d), d, factorValue(fd, s, d))) << shift;
  }
  return out;
}

enum class Mode { Copy, Keep, Constant, General };

}  // namespace

void rasteriseQuad(const SpriteObject& sprite, int w, int h, int x, int y, int alpha,
                   int srcCode, int dstCode, Pixel* target, int targetWidth, int targetHeight) {
  const int sw = sprite.width;
  const int sh = sprite.height;
  if (!target || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || targetWidth <= 0 || targetHeight <= 0)
    return;
  if (sprite.pixels.size() != static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh)) return;

  // Clip in 64 bits: x + w must not wrap at the int limits.
  const std::int64_t x0 = std::max<std::int64_t>(0, x);
  const std::int64_t y0 = std::max<std::int64_t>(0, y);
  const std::int64_t x1 = std::min<std::int64_t>(targetWidth, std::int64_t{x} + w);
  const std::int64_t y1 = std::min<std::int64_t>(targetHeight, std::int64_t{y} + h);
  if (x0 >= x1 || y0 >= y1) return;

  resolvePairs(srcCode, dstCode);
  const Factor fs = factorOf(srcCode, alpha);
  const Factor fd = factorOf(dstCode, alpha);
  Mode mode = Mode::General;
  if (fs.kind == FactorKind::Constant && fd.kind == FactorKind::Constant) {
    if (fs.value == 255 && fd.value == 0) mode = Mode::Copy;
    else if (fs.value == 0 && fd.value == 255) mode = Mode::Keep;
    else mode = Mode::Constant;
  }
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

  const Pixel key = colourToPixel(sprite.colourKey) & 0xFFFFFFu;
  const Pixel* texels = sprite.pixels.data();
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
