#include "programs/s3dpair/interleave.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace {

constexpr s3d::Pixel kPad = 0x101010;  // around a view of another shape: dark, never black
constexpr s3d::Pixel kBlack = 0x000000, kNearBlack = 0x010101;
constexpr s3d::Pixel kMagenta = 0xFF00FF, kNearMagenta = 0xFE00FE;

// `view` resampled into a box of boxWidth x boxHeight view pixels, each of
// which is seen two display pixels wide: fitted to its own aspect, centred.
bool resampleInto(const StereoView& view, int boxWidth, int boxHeight, std::vector<s3d::Pixel>& box) {
  box.assign(static_cast<std::size_t>(boxWidth) * static_cast<std::size_t>(boxHeight), kPad);
  const double displayWidth = 2.0 * boxWidth;
  int w = boxWidth, h = boxHeight;
  if (std::abs(view.aspect * boxHeight - displayWidth) > 1.0) {
    if (view.aspect * boxHeight > displayWidth) h = std::max(1, static_cast<int>(std::lround(displayWidth / view.aspect)));
    else w = std::max(1, static_cast<int>(std::lround(view.aspect * boxHeight / 2.0)));
    w = std::min(w, boxWidth);
    h = std::min(h, boxHeight);
  }
  std::vector<s3d::Pixel> fitted(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Four 8-bit channels per pixel, the unused top byte among them (it is 0
  // everywhere, so it stays 0); filtered in linear light, edges clamped.
  const int channels = 4;
  if (!stbir_resize_uint8_srgb(reinterpret_cast<const unsigned char*>(view.image.pixels.data()), view.image.width,
                               view.image.height, 0, reinterpret_cast<unsigned char*>(fitted.data()), w, h, 0,
                               channels, STBIR_ALPHA_CHANNEL_NONE, 0))
    return false;
  const int x0 = (boxWidth - w) / 2, y0 = (boxHeight - h) / 2;
  for (int y = 0; y < h; ++y)
    std::copy(fitted.begin() + static_cast<std::ptrdiff_t>(y) * w, fitted.begin() + static_cast<std::ptrdiff_t>(y + 1) * w,
              box.begin() + static_cast<std::ptrdiff_t>(y0 + y) * boxWidth + x0);
  return true;
}

}  // namespace

void interleavedSize(double aspect, int pixelWidth, int pixelHeight, int& outWidth, int& outHeight) {
  // The view as seen: its aspect at the detail it holds, the squeezed side
  // of a half-size view counted at its full length.
  aspect = std::clamp(aspect, 1e-4, 1e4);
  const double seenWidth = std::max({1.0, static_cast<double>(pixelWidth), aspect * pixelHeight});
  const double seenHeight = seenWidth / aspect;
  const double scale = std::min({1.0, kPairMaxWidth / seenWidth, kPairMaxHeight / seenHeight});
  outWidth = std::clamp(static_cast<int>(std::lround(seenWidth * scale)) / 2 * 2, 2, kPairMaxWidth);
  outHeight = std::clamp(static_cast<int>(std::lround(seenHeight * scale)), 1, kPairMaxHeight);
}

bool interleaveViews(const StereoView& left, const StereoView& right, Image& out, std::string& why) {
  out = Image{};
  // The view with more detail sets the shape and the size; the other is
  // brought to it.
  const StereoView& larger =
      std::uint64_t(right.image.width) * std::uint64_t(right.image.height) >
              std::uint64_t(left.image.width) * std::uint64_t(left.image.height)
          ? right
          : left;
  int width = 0, height = 0;
  interleavedSize(larger.aspect, larger.image.width, larger.image.height, width, height);
  const int half = width / 2;
  std::vector<s3d::Pixel> views[2];
  try {
    if (!resampleInto(left, half, height, views[0]) || !resampleInto(right, half, height, views[1])) {
      why = "the resampler failed";
      return false;
    }
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    why = "out of memory";
    return false;
  } catch (const std::length_error&) {
    why = "out of memory";
    return false;
  }
  out.width = width;
  out.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      s3d::Pixel p = views[x & 1][static_cast<std::size_t>(y) * half + static_cast<std::size_t>(x / 2)] & 0xFFFFFFu;
      if (p == kBlack) p = kNearBlack;
      else if (p == kMagenta) p = kNearMagenta;
      out.pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = p;
    }
  }
  return true;
}
