// Helpers the four picture decoders share; not used outside them.
#pragma once
#include <cstdint>
#include <string>
#include "platform/core/decode/image.h"


// Checks the size limit and gives `out` width x height black pixels.
// False (with `why` set and `out` empty) when over the limit or out of memory.
bool startPicture(Image& out, std::uint64_t width, std::uint64_t height, std::string& why);

// Empties `out`, sets `why` and gives Refused, so every refusal looks alike.
DecodeResult refusePicture(Image& out, std::string& why, const char* reason);
// The same for data that is not in the decoder's format: OtherFormat.
DecodeResult otherFormat(Image& out, std::string& why, const char* reason);

constexpr s3d::Pixel rgbPixel(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return ((r & 255u) << 16) | ((g & 255u) << 8) | (b & 255u);
}
