// loadSprite on arbitrary file contents with every decoder enabled, the way
// the program loads a picture the user chose: through a file on disk, BMP
// read by the platform, anything else offered to JPEG, TIFF and PNG in turn.
// Whatever loads must be a whole picture within the size limit, and no
// sprite may outlive its freeSprite.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/core/decode/image.h"
#include "platform/diagnostics.h"
#include "platform/sprites.h"

using namespace s3d;

using fuzzsupport::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initSpriteSystem();
  enableJpegDecoder();
  enableTiffDecoder();
  enablePngDecoder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzzsupport::scratchFolder() + "/picture";
  fuzzsupport::writeWhole(path, data, size);
  const Sprite sprite = loadSprite(path, 5);
  require((sprite == 0) != lastLoadRefusal().empty(), "a refusal, and only a refusal, says why");
  if (sprite != 0) {
    const int width = spriteWidth(sprite), height = spriteHeight(sprite);
    require(width > 0 && height > 0, "a loaded sprite has a size");
    require(pictureSizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)),
            "a loaded sprite is within the size limit");
    int w = 0, h = 0;
    require(spritePixels(sprite, &w, &h) != nullptr && w == width && h == height,
            "a loaded sprite's pixels match its size");
    freeSprite(sprite);
  }
  require(liveSpriteCount() == 0, "no sprite is left behind");
  return 0;
}
