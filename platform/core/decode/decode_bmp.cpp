// BMP reading, our own: the 12-byte core header and the 40, 52, 56, 108 and
// 124-byte info headers; 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed
// or with bit-field masks, and RLE8 / RLE4; rows bottom-up or top-down.
// It cannot read embedded JPEG or PNG data, alpha bit fields (compression 6),
// OS/2 2.x headers, 2-bit pictures or top-down run-length data: those are
// refused. Damaged pixel data gives a partial picture, the rest black.
// Run-length pictures: pixels that no run covers (skipped by a delta, or by
// an early end of line or end of bitmap) are black, not palette entry 0, and
// runs that go past the row end are clipped rather than wrapped. RLE4 runs
// alternate the two nibbles of their byte, high nibble first.
#include <algorithm>
#include <bit>
#include <cstdint>
#include "platform/core/decode/decode_common.h"
#include "platform/core/decode/decode_bmp.h"

using namespace s3d;

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint64_t kFileHeaderSize = 14;

struct Bytes {
  const std::uint8_t* data;
  std::uint64_t size;
  bool has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size && count <= size - offset;
  }
};

std::uint32_t u16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One colour channel of a 16 or 32-bit pixel, scaled to 0..255. A mask with
// gaps is read as the span from its lowest to its highest bit.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // 0: the channel is always 0
};

Channel channelFor(std::uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  c.max = (std::uint64_t{1} << std::bit_width(mask >> c.shift)) - 1;
  return c;
}

std::uint32_t channelValue(const Channel& c, std::uint32_t v) {
  if (c.max == 0) return 0;
  std::uint64_t raw = (v & c.mask) >> c.shift;
  if (c.max == 255) return static_cast<std::uint32_t>(raw);
  return static_cast<std::uint32_t>((raw * 255 + c.max / 2) / c.max);
}

struct Header {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool topDown = false;
  unsigned bpp = 0;
  std::uint32_t compression = kRgb;
  Channel red, green, blue;
  Pixel palette[256] = {};  // entries the file lacks stay black
  std::uint64_t dataOffset = 0;
};

const char* readHeader(const Bytes& in, Header& h) {
  if (!in.has(kFileHeaderSize, 4)) return "truncated BMP header";
  const std::uint32_t infoSize = u32(in.data + kFileHeaderSize);
  switch (infoSize) {
    case 12: case 40: case 52: case 56: case 108: case 124: break;
    default: return "unsupported BMP header size";
  }
  if (!in.has(kFileHeaderSize, infoSize)) return "truncated BMP header";
  const std::uint8_t* info = in.data + kFileHeaderSize;
  const bool core = infoSize == 12;
  h.dataOffset = u32(in.data + 10);

  std::uint32_t planes, coloursUsed = 0;
  std::int64_t width, height;
  if (core) {
    width = u16(info + 4);
    height = u16(info + 6);
    planes = u16(info + 8);
    h.bpp = u16(info + 10);
  } else {
    width = static_cast<std::int32_t>(u32(info + 4));
    height = static_cast<std::int32_t>(u32(info + 8));
    planes = u16(info + 12);
    h.bpp = u16(info + 14);
    h.compression = u32(info + 16);
    coloursUsed = u32(info + 32);
  }
  if (planes != 1) return "BMP planes is not 1";
  if (width <= 0) return "BMP width is not positive";
  if (height == 0) return "BMP height is 0";
  h.topDown = height < 0;
  h.width = static_cast<std::uint64_t>(width);
  h.height = static_cast<std::uint64_t>(height < 0 ? -height : height);

  switch (h.bpp) {
    case 1: case 4: case 8: case 24: break;
    case 16: case 32: if (!core) break; [[fallthrough]];
    default: return "unsupported BMP bits per pixel";
  }
  switch (h.compression) {
    case kRgb: break;
    case kRle8: if (h.bpp != 8) return "RLE8 needs 8 bits per pixel"; break;
    case kRle4: if (h.bpp != 4) return "RLE4 needs 4 bits per pixel"; break;
    case kBitFields: if (h.bpp != 16 && h.bpp != 32) return "bit fields need 16 or 32 bits"; break;
    default: return "unsupported BMP compression";
  }
  if (h.topDown && (h.compression == kRle8 || h.compression == kRle4))
    return "top-down run-length BMP";

  // Masks: defaults unless bit fields are given; in the 40-byte header they
  // follow it, in the longer ones they are inside it.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (h.bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  std::uint64_t paletteOffset = kFileHeaderSize + infoSize;
  if (h.compression == kBitFields) {
    const std::uint64_t maskOffset = infoSize == 40 ? paletteOffset : kFileHeaderSize + 40;
    for (int i = 0; i < 3; ++i) {
      const std::uint64_t at = maskOffset + 4 * i;
      masks[i] = in.has(at, 4) ? u32(in.data + at) : 0;
    }
    if (infoSize == 40) paletteOffset += 12;
  }
  h.red = channelFor(masks[0]);
  h.green = channelFor(masks[1]);
  h.blue = channelFor(masks[2]);

  if (h.bpp <= 8) {
    std::uint64_t entries = std::uint64_t{1} << h.bpp;
    if (coloursUsed != 0 && coloursUsed < entries) entries = coloursUsed;
    const unsigned entrySize = core ? 3 : 4;
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint64_t at = paletteOffset + i * entrySize;
      if (!in.has(at, 3)) break;
      const std::uint8_t* e = in.data + at;
      h.palette[i] = rgbPixel(e[2], e[1], e[0]);
    }
  }
  return nullptr;
}

// Both readers mark the picture partial when the data ends before its last
// pixel.
void readRows(const Bytes& in, const Header& h, Image& out) {
  const std::uint64_t stride = (h.width * h.bpp + 31) / 32 * 4;
  const unsigned indexMask = (1u << (h.bpp < 8 ? h.bpp : 8)) - 1;
  for (std::uint64_t r = 0; r < h.height; ++r) {
    const std::uint64_t start = h.dataOffset + r * stride;
    if (start >= in.size) {
      out.partial = true;
      break;
    }
    const std::uint64_t avail = std::min(stride, in.size - start);
    const std::uint8_t* row = in.data + start;
    Pixel* dst = out.pixels.data() + (h.topDown ? r : h.height - 1 - r) * h.width;
    for (std::uint64_t x = 0; x < h.width; ++x) {
      const std::uint64_t bit = x * h.bpp;
      if ((bit + h.bpp + 7) / 8 > avail) {  // the row ends early: rest black
        out.partial = true;
        break;
      }
      const std::uint8_t* p = row + bit / 8;
      std::uint32_t v;
      switch (h.bpp) {
        case 24: dst[x] = rgbPixel(p[2], p[1], p[0]); continue;
        case 16: v = u16(p); break;
        case 32: v = u32(p); break;
        default:
          dst[x] = h.palette[(*p >> (8 - h.bpp - bit % 8)) & indexMask];
          continue;
      }
      dst[x] = rgbPixel(channelValue(h.red, v), channelValue(h.green, v), channelValue(h.blue, v));
    }
  }
}

// Runs are clipped to the picture; every step eats at least two bytes, so a
// hostile stream ends when the data does.
void readRunLength(const Bytes& in, const Header& h, Image& out) {
  const bool rle8 = h.compression == kRle8;
  std::uint64_t pos = h.dataOffset, x = 0, r = 0;
  auto put = [&](std::uint64_t px, unsigned index) {
    if (px < h.width && r < h.height)
      out.pixels[(h.height - 1 - r) * h.width + px] = h.palette[index];
  };
  while (r < h.height && in.has(pos, 2)) {
    const unsigned count = in.data[pos], value = in.data[pos + 1];
    pos += 2;
    if (count > 0) {  // encoded run
      for (unsigned i = 0; i < count; ++i)
        put(x + i, rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
      x += count;
    } else if (value == 0) {  // end of line
      x = 0;
      ++r;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (!in.has(pos, 2)) break;
      x += in.data[pos];
      r += in.data[pos + 1];
      pos += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit word
      const std::uint64_t bytes = rle8 ? value : (value + 1) / 2;
      for (unsigned i = 0; i < value; ++i) {
        const std::uint64_t at = pos + (rle8 ? i : i / 2);
        if (!in.has(at, 1)) return;
        const unsigned b = in.data[at];
        put(x + i, rle8 ? b : (i % 2 == 0 ? b >> 4 : b & 15));
      }
      x += value;
      pos += bytes + (bytes & 1);
    }
  }
}

}  // namespace

DecodeResult decodeBmp(const std::uint8_t* data, std::size_t size, Image& out, std::string& why) {
  const Bytes in{data, data ? size : 0};
  if (in.size < 2 || in.data[0] != 'B' || in.data[1] != 'M') return otherFormat(out, why, "not a BMP file");
  Header h;
  if (const char* reason = readHeader(in, h)) return refusePicture(out, why, reason);
  if (!startPicture(out, h.width, h.height, why)) return DecodeResult::Refused;
  if (h.compression == kRle8 || h.compression == kRle4)
    readRunLength(in, h, out);
  else
    readRows(in, h, out);
  if (out.partial) why = "BMP data ends early";
  return DecodeResult::Decoded;
}
