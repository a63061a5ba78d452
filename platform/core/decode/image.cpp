// The size limit every decoder applies before it allocates a picture, and the
// allocation itself. It cannot tell whether the memory will really be there
// later; it only keeps one picture below 128 MiB of pixels.
#include <new>
#include "platform/core/decode/decode_common.h"
#include "platform/core/decode/image.h"

using namespace s3d;

bool pictureSizeAllowed(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return false;
  if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
  return width * height <= kMaxPicturePixels;  // both <= 2^14: no overflow
}

bool startPicture(Image& out, std::uint64_t width, std::uint64_t height, std::string& why) {
  out = Image{};
  if (!pictureSizeAllowed(width, height)) {
    why = "picture too large (or empty): " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  try {
    out.pixels.assign(static_cast<std::size_t>(width * height), 0);
  } catch (const std::bad_alloc&) {
    out = Image{};
    why = "out of memory for the picture";
    return false;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return true;
}

DecodeResult refusePicture(Image& out, std::string& why, const char* reason) {
  out = Image{};
  why = reason;
  return DecodeResult::Refused;
}

DecodeResult otherFormat(Image& out, std::string& why, const char* reason) {
  refusePicture(out, why, reason);
  return DecodeResult::OtherFormat;
}
