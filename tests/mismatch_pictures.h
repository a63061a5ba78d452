// When two pictures that should be equal are not, the test writes them out
// as PNG files, with a third that marks where they differ, and names them in
// its failure message. The PNG files are written here with stored (not
// compressed) blocks, so the tests need no picture library: the ARM64 build
// has none.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace mismatch_detail {

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

inline void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  putBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace mismatch_detail

// An 8-bit RGB PNG of 0x00RRGGBB pixels, row after row. False when the file
// cannot be written.
inline bool writePlainPng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  using namespace mismatch_detail;
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return false;
  std::vector<std::uint8_t> raw;  // each row: filter 0, then its RGB bytes
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)});
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};  // a zlib stream of stored blocks
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    z.push_back(at + n == raw.size() ? 1 : 0);  // the last block says so
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  putBig32(z, b << 16 | a);

  std::vector<std::uint8_t> header;
  putBig32(header, static_cast<std::uint32_t>(width));
  putBig32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, no interlace
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(file, "IHDR", header);
  chunk(file, "IDAT", z);
  chunk(file, "IEND", {});

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

// Writes NAME-actual.png, NAME-expected.png and NAME-difference.png (pure red
// where the two differ, the expected picture darkened elsewhere) into the
// folder mismatches/ of the current directory, and says where they are.
inline std::string writeMismatchPictures(const std::string& name, int width, int height,
                                         const std::vector<std::uint32_t>& actual,
                                         const std::vector<std::uint32_t>& expected) {
  if (actual.size() != expected.size()) return "no pictures: the sizes differ";
  std::vector<std::uint32_t> difference(expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    difference[i] = actual[i] != expected[i] ? 0xFF0000u : (expected[i] >> 2) & 0x3F3F3Fu;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute("mismatches", error);
  std::filesystem::create_directories(folder, error);
  const std::string stem = (folder / name).string();
  const bool ok = writePlainPng(stem + "-actual.png", width, height, actual) &&
                  writePlainPng(stem + "-expected.png", width, height, expected) &&
                  writePlainPng(stem + "-difference.png", width, height, difference);
  return ok ? "pictures: " + stem + "-{actual,expected,difference}.png"
            : "the pictures could not be written to " + folder.string();
}
