// Decoded pictures, before they become sprites. Shared by the decoders and
// loadSprite; not part of the seam.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/types.h"


struct Image {
  int width = 0;
  int height = 0;
  std::vector<s3d::Pixel> pixels;  // XRGB, opaque, row stride = width
  // Damaged data further on stopped the decoder: what it could not read is
  // black. The decoder's `why` then says what stopped it.
  bool partial = false;
};

// Pictures larger than this are refused before anything is allocated:
// kMaxPictureSide (16384) pixels a side and 128 MiB of 32-bit pixels
// (33554432 pixels).
constexpr std::uint64_t kMaxPicturePixels = (128ull << 20) / 4;
bool pictureSizeAllowed(std::uint64_t width, std::uint64_t height);

enum class DecodeResult {
  OtherFormat,  // the data is not in this decoder's format at all
  Refused,      // it is, but the header is unreadable or over the limit
  Decoded,      // a picture, whole or partial (Image::partial)
};

// Every decoder (decode_*.h) takes the whole file in memory. Unless it gives
// Decoded, `out` is empty and `why` says why.
