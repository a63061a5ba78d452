// The start of a picture (the size check, then the allocation) and the
// refusals, alike for every decoder.
#include "platform/core/decode/decode_common.h"

#include <new>
#include <stdexcept>

bool startPicture(Image& out, std::uint64_t width, std::uint64_t height, std::string& why) {
  out = Image{};
  if (!pictureSizeAllowed(width, height)) {
    why = "picture too large (or empty): " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  try {
    // Both sides are at most 16384 by now, so the product cannot overflow; 16384 x 2048 gives
    // 33554432 pixels, exactly the limit.
    out.pixels.assign(static_cast<std::size_t>(width * height), 0);
  } catch (const std::bad_alloc&) {
    out = Image{};
    why = "out of memory for the picture";
    return false;
  }
  // Set only once the pixels exist, so a failed start never leaves a size without pixels behind
  // it.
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
  // The Refused it returns is dropped on purpose; only the emptied picture and the reason are
  // wanted here.
  refusePicture(out, why, reason);
  return DecodeResult::OtherFormat;
}
