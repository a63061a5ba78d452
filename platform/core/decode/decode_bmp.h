// The BMP decoder (decode_bmp.cpp): the whole file in memory, to a picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/core/decode/image.h"

DecodeResult decodeBmp(const std::uint8_t* data, std::size_t size, Image& out, std::string& why);
