// Our own BMP reader on arbitrary bytes in memory. A refusal leaves no
// picture and says why; a picture is within the size limit, has exactly
// width x height pixels, and every pixel is XRGB with a zero top byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/core/decode/decode_bmp.h"

using namespace s3d;

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Image image;
  std::string why;
  if (decodeBmp(data, size, image, why) != DecodeResult::Decoded) {
    require(image.pixels.empty() && image.width == 0 && image.height == 0, "a refusal leaves no picture");
    require(!why.empty(), "a refusal says why");
    return 0;
  }
  require(image.width > 0 && image.height > 0, "a picture has a size");
  require(pictureSizeAllowed(static_cast<std::uint64_t>(image.width), static_cast<std::uint64_t>(image.height)),
          "a picture is within the size limit");
  require(image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
          "a picture has width x height pixels");
  for (Pixel p : image.pixels) require((p >> 24) == 0, "pixels are XRGB");
  return 0;
}
