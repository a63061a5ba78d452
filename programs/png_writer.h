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
// `toOutput` points libpng at where the bytes go.
inline bool writeRows(void (*toOutput)(png_structp, void*), void* output, int width, int height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  toOutput(png, output);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The pixels as 8-bit RGB rows, then written where `toOutput` says.
inline bool writePixels(void (*toOutput)(png_structp, void*), void* output, int width, int height,
                        const std::uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return false;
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
  return writeRows(toOutput, output, width, height, rows.data());
}
}  // namespace png_writer_detail

// Pixels are 0x00RRGGBB, row stride = width. Writes to `file`, which it
// closes. False on any failure.
inline bool writePngFile(std::FILE* file, int width, int height, const std::uint32_t* pixels) {
  if (!file) return false;
  const bool ok = png_writer_detail::writePixels(
      [](png_structp png, void* f) { png_init_io(png, static_cast<std::FILE*>(f)); }, file, width, height, pixels);
  return std::fclose(file) == 0 && ok;
}

// The same PNG file as bytes in memory, for a caller that replaces a file
// whole. False (with `bytes` empty) on any failure.
inline bool encodePng(int width, int height, const std::uint32_t* pixels, std::string& bytes) {
  bytes.clear();
  const auto append = [](png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
  };
  struct Target {
    std::string* bytes;
    void (*append)(png_structp, png_bytep, png_size_t);
  } target{&bytes, append};
  const bool ok = png_writer_detail::writePixels(
      [](png_structp png, void* t) {
        const Target* to = static_cast<const Target*>(t);
        png_set_write_fn(png, to->bytes, to->append, nullptr);
      },
      &target, width, height, pixels);
  if (!ok) bytes.clear();
  return ok;
}

// The same into the file at `path`, named as the system's fopen takes it.
inline bool writePng(const std::string& path, int width, int height, const std::uint32_t* pixels) {
  return writePngFile(std::fopen(path.c_str(), "wb"), width, height, pixels);
}
