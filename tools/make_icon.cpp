// Makes the program's icon: two overlapping discs, a red one and a cyan
// one, the two eyes' pictures, on a dark rounded square. Writes
//   FOLDER/hicolor/NxN/apps/s3dtool.png  for the usual theme sizes, and
//   FOLDER/s3dtool.ico                   for the Windows programs
// (16, 24, 32 and 48 as 32-bit bitmaps, 256 as PNG). The output is the same
// on every run.
//   make_icon [folder]     (default: packaging/icons)
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// Colour of the icon at (x, y) in the unit square, before anti-aliasing.
Rgba iconAt(double x, double y) {
  // The rounded square.
  const double inset = 0.04, radius = 0.2;
  const double cx = std::clamp(x, inset + radius, 1 - inset - radius);
  const double cy = std::clamp(y, inset + radius, 1 - inset - radius);
  if (std::hypot(x - cx, y - cy) > radius) return {};
  const auto inDisc = [&](double dx) { return std::hypot(x - dx, y - 0.5) <= 0.27; };
  const bool left = inDisc(0.39), right = inDisc(0.61);
  if (left && right) return {245, 245, 245, 255};
  if (left) return {228, 52, 52, 255};
  if (right) return {32, 196, 222, 255};
  // A faint vertical shading, lighter at the top.
  const double shade = 52 - 22 * y;
  return {shade, shade + 4, shade + 18, 255};
}

// size x size RGBA pixels, each the mean of 8 x 8 samples.
std::vector<std::uint8_t> render(int size) {
  constexpr int kSamples = 8;
  std::vector<std::uint8_t> out(std::size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgba sum;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c = iconAt((x + (sx + 0.5) / kSamples) / size, (y + (sy + 0.5) / kSamples) / size);
          // Premultiplied, so the edges do not darken.
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      std::uint8_t* p = &out[(std::size_t(y) * size + x) * 4];
      const double n = kSamples * kSamples;
      const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
      p[0] = sum.a > 0 ? byte(sum.r / sum.a) : 0;
      p[1] = sum.a > 0 ? byte(sum.g / sum.a) : 0;
      p[2] = sum.a > 0 ? byte(sum.b / sum.a) : 0;
      p[3] = byte(sum.a / n);
    }
  return out;
}

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng reports errors by longjmp; this frame holds no objects with
// destructors but the output, which is only appended to.
bool encodePng(const std::vector<std::uint8_t>& rgba, int size, std::vector<std::uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendToVector, nullptr);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[std::size_t(y) * size * 4]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(x & 255);
  v.push_back((x >> 8) & 255);
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  put16(v, x & 0xffff);
  put16(v, x >> 16);
}

// An icon image as Windows stores it: a bitmap header of twice the height
// (colour and mask), BGRA rows bottom up, then the 1-bit mask, whose rows
// are padded to 32 bits.
std::vector<std::uint8_t> iconBitmap(const std::vector<std::uint8_t>& rgba, int size) {
  std::vector<std::uint8_t> v;
  put32(v, 40);
  put32(v, size);
  put32(v, size * 2);
  put16(v, 1);
  put16(v, 32);
  for (int i = 0; i < 6; ++i) put32(v, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
      v.insert(v.end(), {p[2], p[1], p[0], p[3]});
    }
  const int maskRow = (size + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskRow, 0);
    for (int x = 0; x < size; ++x)
      if (rgba[(std::size_t(y) * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "packaging/icons";
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    std::vector<std::uint8_t> png;
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path path = dir / "hicolor" / name / "apps" / "s3dtool.png";
    if (!encodePng(render(size), size, png) || !writeFile(path, png)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }

  std::vector<std::vector<std::uint8_t>> images;
  const int icoSizes[] = {16, 24, 32, 48, 256};
  for (int size : icoSizes) {
    if (size < 256) {
      images.push_back(iconBitmap(render(size), size));
    } else {
      images.emplace_back();
      if (!encodePng(render(size), size, images.back())) return 1;
    }
  }
  std::vector<std::uint8_t> ico;
  put16(ico, 0);
  put16(ico, 1);  // an icon, not a cursor
  put16(ico, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = icoSizes[i];
    ico.push_back(size >= 256 ? 0 : size);  // 0 stands for 256
    ico.push_back(size >= 256 ? 0 : size);
    ico.push_back(0);  // no palette
    ico.push_back(0);
    put16(ico, 1);   // planes
    put16(ico, 32);  // bits per pixel
    put32(ico, static_cast<std::uint32_t>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
  if (!writeFile(dir / "s3dtool.ico", ico)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", (dir / "s3dtool.ico").string().c_str());
    return 1;
  }
  return 0;
}
