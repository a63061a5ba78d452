// The blend arithmetic of quad drawing, shared by the one-quad rasteriser
// and the batched one: factor codes 1..13 of the 3D device in exact integer
// arithmetic, against a destination that has no alpha of its own (XRGB).
// Not part of the seam; nothing outside platform/core includes it.
#pragma once
#include "platform/screen.h"
#include "platform/types.h"

namespace blend {


// A blend factor in 1/255 steps: a constant, or one that follows the source
// or destination channel it multiplies.
enum class FactorKind { Constant, SrcColour, InvSrcColour, DstColour, InvDstColour };
struct Factor {
  FactorKind kind = FactorKind::Constant;
  int value = 0;  // for Constant, 0..255
};

// The destination has no alpha of its own (XRGB), so dest alpha is 1.
inline Factor factorOf(int code, int alpha) {
  switch (code) {
    case s3d::kBlendZero: return {FactorKind::Constant, 0};
    case s3d::kBlendOne: return {FactorKind::Constant, 255};
    case s3d::kBlendSrcColour: return {FactorKind::SrcColour, 0};
    case s3d::kBlendInvSrcColour: return {FactorKind::InvSrcColour, 0};
    case s3d::kBlendSrcAlpha: return {FactorKind::Constant, alpha};
    case s3d::kBlendInvSrcAlpha: return {FactorKind::Constant, 255 - alpha};
    case s3d::kBlendDestAlpha: return {FactorKind::Constant, 255};
    case s3d::kBlendInvDestAlpha: return {FactorKind::Constant, 0};
    case s3d::kBlendDestColour: return {FactorKind::DstColour, 0};
    case s3d::kBlendInvDestColour: return {FactorKind::InvDstColour, 0};
    case s3d::kBlendSrcAlphaSat: return {FactorKind::Constant, 0};  // min(As, 1 - Ad) with Ad = 1
    default: return {FactorKind::Constant, 0};
  }
}

// The two "both" codes set both factors from the source code alone. Given as a
// destination code they stand for the destination half of that pair.
inline void resolvePairs(int& src, int& dst) {
  if (src == s3d::kBlendBothSrcAlpha) {
    src = s3d::kBlendSrcAlpha;
    dst = s3d::kBlendInvSrcAlpha;
  } else if (src == s3d::kBlendBothInvSrcAlpha) {
    src = s3d::kBlendInvSrcAlpha;
    dst = s3d::kBlendSrcAlpha;
  } else if (dst == s3d::kBlendBothSrcAlpha) {
    dst = s3d::kBlendInvSrcAlpha;
  } else if (dst == s3d::kBlendBothInvSrcAlpha) {
    dst = s3d::kBlendSrcAlpha;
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

inline s3d::Pixel mixConstant(s3d::Pixel src, s3d::Pixel dst, int fs, int fd) {
  return static_cast<s3d::Pixel>(mixChannel((src >> 16) & 255, fs, (dst >> 16) & 255, fd) << 16) |
         static_cast<s3d::Pixel>(mixChannel((src >> 8) & 255, fs, (dst >> 8) & 255, fd) << 8) |
         static_cast<s3d::Pixel>(mixChannel(src & 255, fs, dst & 255, fd));
}

inline s3d::Pixel mixGeneral(s3d::Pixel src, s3d::Pixel dst, const Factor& fs, const Factor& fd) {
  s3d::Pixel out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int s = static_cast<int>((src >> shift) & 255);
    const int d = static_cast<int>((dst >> shift) & 255);
    out |= static_cast<s3d::Pixel>(mixChannel(s, factorValue(fs, s, d), d, factorValue(fd, s, d))) << shift;
  }
  return out;
}

// How a draw treats the pixels under its texels.
enum class Mode { Copy, Keep, Constant, General };

struct Setting {
  Mode mode = Mode::Copy;
  Factor src, dst;
};

// The factors of a draw with these codes and vertex alpha (0..255).
inline Setting settingOf(int srcCode, int dstCode, int alpha) {
  resolvePairs(srcCode, dstCode);
  Setting s;
  s.src = factorOf(srcCode, alpha);
  s.dst = factorOf(dstCode, alpha);
  s.mode = Mode::General;
  if (s.src.kind == FactorKind::Constant && s.dst.kind == FactorKind::Constant) {
    if (s.src.value == 255 && s.dst.value == 0) s.mode = Mode::Copy;
    else if (s.src.value == 0 && s.dst.value == 255) s.mode = Mode::Keep;
    else s.mode = Mode::Constant;
  }
  return s;
}

// One texel over one pixel under the setting (the texel is not the key).
inline s3d::Pixel apply(const Setting& s, s3d::Pixel texel, s3d::Pixel under) {
  switch (s.mode) {
    case Mode::Copy: return texel;
    case Mode::Keep: return under;
    case Mode::Constant: return mixConstant(texel, under, s.src.value, s.dst.value);
    case Mode::General: return mixGeneral(texel, under, s.src, s.dst);
  }
  return under;
}

}  // namespace blend
