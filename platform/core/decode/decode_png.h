// The PNG decoder (decode_png.cpp): the whole file in memory, to a picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/core/decode/image.h"

DecodeResult decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string& why);
