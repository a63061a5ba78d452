// The JPEG decoder (decode_jpeg.cpp): the whole file in memory, to a picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/core/decode/image.h"

DecodeResult decodeJpeg(const std::uint8_t* data, std::size_t size, Image& out, std::string& why);
