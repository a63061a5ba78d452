// Helpers shared by the decoder tests: reading the generated fixtures and
// finding the decoder a fixture is meant for.
#pragma once
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "platform/core/decode/decode_bmp.h"
#include "platform/core/decode/decode_jpeg.h"
#include "platform/core/decode/decode_png.h"
#include "platform/core/decode/decode_tiff.h"

using Bytes = std::vector<std::uint8_t>;
using DecodeFn = DecodeResult (*)(const std::uint8_t*, std::size_t, Image&, std::string&);

inline Bytes readFixture(const std::string& name) {
  std::ifstream f(std::string(S3D_FIXTURE_DIR) + "/" + name, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.empty()) ADD_FAILURE() << "fixture missing or empty: " << name;
  return bytes;
}

struct NamedDecoder {
  const char* prefix;  // the fixtures of this format start with it
  DecodeFn decode;
};

inline const NamedDecoder kDecoders[] = {
    {"bmp_", decodeBmp}, {"jpeg_", decodeJpeg}, {"tiff_", decodeTiff}, {"png_", decodePng}};

inline DecodeFn decoderFor(const std::string& fixture) {
  for (const NamedDecoder& d : kDecoders)
    if (fixture.rfind(d.prefix, 0) == 0) return d.decode;
  return nullptr;
}

inline DecodeResult decode(DecodeFn fn, const Bytes& bytes, Image& out, std::string& why) {
  return fn(bytes.data(), bytes.size(), out, why);
}
