// The size limit every decoder applies before it allocates a picture. It
// cannot tell whether the memory will really be there later; it only keeps
// one picture below 128 MiB of pixels.
#include "platform/core/decode/image.h"

using namespace s3d;

bool pictureSizeAllowed(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return false;
  if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
  return width * height <= kMaxPicturePixels;  // both <= 2^14: no overflow
}
