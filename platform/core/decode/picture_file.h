// Reading a picture file and decoding it: the one way in for s3dtool's
// sprites and s3dpair's views, so both read the same files, refuse the same
// ones and say why in the same words. Not part of the seam.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/decode/image.h"

// A picture file larger than this is not read at all.
constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{512} << 20;

using DecodeFn = DecodeResult (*)(const std::uint8_t*, std::size_t, Image&, std::string&);

enum class PictureLoad {
  Loaded,
  Unreadable,  // no such file, not a file, or the system would not read it
  Refused,     // over the cap, no memory for it, or no decoder could read it
};

// The whole file in memory. Unless Loaded, `why` says why (without the path).
PictureLoad readPictureFile(const std::string& path, std::vector<std::uint8_t>& data, std::string& why);

// A BMP (by its first two bytes) with the core's own reader, anything else
// with `decoders` in order; the reason told is that of the first decoder
// that knew the format. The picture is within pictureSizeAllowed, holds
// width x height pixels and is opaque. A partial picture (Image::partial)
// is Loaded, with `why` saying what stopped its decoder; refusing it is
// the caller's choice.
PictureLoad decodePicture(const std::uint8_t* data, std::size_t size, const std::vector<DecodeFn>& decoders,
                          Image& out, std::string& why);

// Both: the file read and decoded.
PictureLoad loadPicture(const std::string& path, const std::vector<DecodeFn>& decoders, Image& out,
                        std::string& why);
