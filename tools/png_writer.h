// Writes 8-bit RGB PNG files from XRGB pixels, for the command-line tools.
#pragma once
#include <png.h>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace png_writer_detail {
// libpng reports errors by longjmp; this frame holds no objects with
// destructors, so the jump skips nothing that needs cleaning up.
inline bool writeRows(std::FILE* file, int width, int height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace png_writer_detail

// Pixels are 0x00RRGGBB, row stride = width. Writes to `file`, which it
// closes. False on any failure.
inline bool writePngFile(std::FILE* file, int width, int height, const std::uint32_t* pixels) {
  if (!file) return false;
  if (width <= 0 || height <= 0 || !pixels) {
    std::fclose(file);
    return false;
  }
  std::vector<png_byte> bytes(static_cast<std::size_t>(width) * height * 3);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    rows[y] = &bytes[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      rows[y][x * 3 + 0] = static_cast<png_byte>(p >> 16);
      rows[y][x * 3 + 1] = static_cast<png_byte>(p >> 8);
      rows[y][x * 3 + 2] = static_cast<png_byte>(p);
    }
  }
  const bool ok = png_writer_detail::writeRows(file, width, height, rows.data());
  return std::fclose(file) == 0 && ok;
}

// The same into the file at `path`, named as the system's fopen takes it.
inline bool writePng(const std::string& path, int width, int height, const std::uint32_t* pixels) {
  return writePngFile(std::fopen(path.c_str(), "wb"), width, height, pixels);
}
