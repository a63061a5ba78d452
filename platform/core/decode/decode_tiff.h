// The TIFF decoder (decode_tiff.cpp): the whole file in memory, to a picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/core/decode/image.h"

DecodeResult decodeTiff(const std::uint8_t* data, std::size_t size, Image& out, std::string& why);
