// The decoders built on the picture libraries, left out of the ARM64 test
// build: every such picture is refused.
#include "platform/core/decode/decode_common.h"
#include "platform/core/decode/decode_jpeg.h"
#include "platform/core/decode/decode_png.h"
#include "platform/core/decode/decode_tiff.h"

namespace {
DecodeResult leftOut(Image& out, std::string& why) { return refusePicture(out, why, "not in this build"); }
}  // namespace

DecodeResult decodeJpeg(const std::uint8_t*, std::size_t, Image& out, std::string& why) { return leftOut(out, why); }
DecodeResult decodeTiff(const std::uint8_t*, std::size_t, Image& out, std::string& why) { return leftOut(out, why); }
DecodeResult decodePng(const std::uint8_t*, std::size_t, Image& out, std::string& why) { return leftOut(out, why); }
