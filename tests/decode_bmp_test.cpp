// Our own BMP reader beyond the fixture round trip: byte order checked against
// a file typed by hand, header fields it must refuse, and run-length streams
// with deltas, clipping and early ends.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "decode_support.h"
#include "fixtures/pattern.h"
#include "platform/core/decode/decode_bmp.h"

using namespace s3d;

using namespace fixture;

namespace {

// Each test gets a BMP as bytes, typed by hand, patched or cut from a fixture, or built with
// bmpBytes, and checks what decodeBmp makes of it. Images are compared as 0xRRGGBB pixels, top row
// first, although the files here store the bottom row first unless their height is negative.
// Header faults must end in Refused with no pixels. Missing or odd pixel data must still give a
// Decoded picture of the full size, with black where nothing was read.
DecodeResult decodeBytes(const Bytes& bytes, Image& image) {
  std::string why;
  return decodeBmp(bytes.data(), bytes.size(), image, why);
}

// Writes v low byte first, as BMP header fields are stored: 0xFFFFFF00 becomes 00 FF FF FF. There
// is no bounds check, so at + 3 must lie inside the buffer.
void patch32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Independent of our BMP writer: a 2 x 2 file typed out byte by byte.
TEST(BmpReader, ReadsAFileTypedByHand) {
  // The file is 70 bytes: 14 of file header, 40 of info header and 16 of pixels. A row is 2 pixels
  // of 3 bytes, 6 in all, padded to 8. Each pixel is blue, green, red, so FF 00 00 is blue.
  const Bytes file = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header, pixels at 54
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
      16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0,  // bottom row: blue, white, padding
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,  // top row: red, green, padding
  };
  Image image;
  ASSERT_EQ(decodeBytes(file, image), DecodeResult::Decoded);
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  // The top row, stored last in the file, has to come first here. A reader that forgot the flip
  // would start with blue, and one that mixed up the byte order would swap red and blue.
  EXPECT_EQ(image.pixels, (std::vector<Pixel>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
}

// Offsets in a file with the 40-byte header.
constexpr std::size_t kDataOffset = 10, kInfoSize = 14, kWidthAt = 18, kHeightAt = 22, kPlanesAt = 26,
                      kBppAt = 28, kCompressionAt = 30, kRedMaskAt = 54;

// Each case spoils a fixture in one or two header fields, so a refusal can be put down to those
// fields alone.
TEST(BmpReader, RefusesHeadersItCannotRead) {
  struct Patch {
    std::size_t at;
    std::uint32_t value;
    int size;  // bytes
  };
  struct Case {
    const char* name;
    const char* file;
    std::vector<Patch> patches;
  };
  // In the core header case the bit count sits at 24: 14 bytes of file header, then 4 of header
  // size and 2 each for width, height and planes. The last case keeps both sides within 16384, so
  // only the pixel count can refuse it.
  const Case cases[] = {
      {"header size 20", "bmp_24.bmp", {{kInfoSize, 20, 4}}},
      {"OS/2 2.x header", "bmp_24.bmp", {{kInfoSize, 64, 4}}},
      {"width 0", "bmp_24.bmp", {{kWidthAt, 0, 4}}},
      {"negative width", "bmp_24.bmp", {{kWidthAt, static_cast<std::uint32_t>(-7), 4}}},
      {"height 0", "bmp_24.bmp", {{kHeightAt, 0, 4}}},
      {"two planes", "bmp_24.bmp", {{kPlanesAt, 2, 2}}},
      {"7 bits per pixel", "bmp_24.bmp", {{kBppAt, 7, 2}}},
      {"0 bits per pixel", "bmp_24.bmp", {{kBppAt, 0, 2}}},
      {"16 bits in a core header", "bmp_core_24.bmp", {{24, 16, 2}}},
      {"embedded JPEG", "bmp_24.bmp", {{kCompressionAt, 4, 4}}},
      {"alpha bit fields", "bmp_32.bmp", {{kCompressionAt, 6, 4}}},
      {"RLE8 on 24 bits", "bmp_24.bmp", {{kCompressionAt, 1, 4}}},
      {"RLE4 on 8 bits", "bmp_8.bmp", {{kCompressionAt, 2, 4}}},
      {"bit fields on 24 bits", "bmp_24.bmp", {{kCompressionAt, 3, 4}}},
      {"top-down RLE8", "bmp_rle8.bmp", {{kHeightAt, static_cast<std::uint32_t>(-kHeight), 4}}},
      {"16385 pixels wide", "bmp_24.bmp", {{kWidthAt, 16385, 4}}},
      {"16384 x 2049: too many pixels", "bmp_1.bmp", {{kWidthAt, 16384, 4}, {kHeightAt, 2049, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = readFixture(c.file);
    // Only p.size bytes are written. A 4-byte write to the planes at 26 would also overwrite the
    // bit count at 28, and the case would no longer test one field.
    for (const Patch& p : c.patches)
      for (int i = 0; i < p.size; ++i) file[p.at + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
    Image image;
    std::string why;
    EXPECT_EQ(decodeBmp(file.data(), file.size(), image, why), DecodeResult::Refused);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(image.pixels.empty());
  }
}

TEST(BmpReader, PixelDataPastTheEndGivesABlackPicture) {
  Bytes file = readFixture("bmp_24.bmp");
  // This offset lies far beyond the end of the fixture, so no row can be read, while the header
  // still gives a valid size.
  patch32(file, kDataOffset, 0xFFFFFF00u);
  Image image;
  ASSERT_EQ(decodeBytes(file, image), DecodeResult::Decoded);
  EXPECT_EQ(image.width, kWidth);
  EXPECT_EQ(image.pixels, std::vector<Pixel>(kWidth * kHeight, 0));
}

TEST(BmpReader, AZeroMaskGivesAZeroChannel) {
  Bytes file = readFixture("bmp_16_565.bmp");
  // The masks follow the 14 + 40 header bytes, red first. With no bits set in its mask, red has
  // neither a shift nor a maximum to scale by.
  patch32(file, kRedMaskAt, 0);
  Image image;
  ASSERT_EQ(decodeBytes(file, image), DecodeResult::Decoded);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = image.pixels[y * kWidth + x];
      // The shift leaves red and the unused top byte, so both have to be zero.
      EXPECT_EQ(p >> 16, 0u);
      EXPECT_NE(p & 0xFFFF, 0u) << "green and blue are still read";
    }
}

// Rows are stored bottom-up: a file cut inside its fourth row keeps the three
// bottom rows and the whole pixels of the fourth; the rest stays black.
TEST(BmpReader, TruncatedRowsGiveAPartialPicture) {
  const Bytes whole = readFixture("bmp_24.bmp");
  const std::size_t stride = 24;  // 7 pixels of 3 bytes, padded to 4
  // The cut keeps the 54 header bytes, three whole rows and 10 bytes of the next. Those 10 bytes
  // hold three pixels and one stray byte, which must not become a fourth pixel.
  const Bytes part(whole.begin(), whole.begin() + 54 + 3 * stride + 10);
  Image image;
  ASSERT_EQ(decodeBytes(part, image), DecodeResult::Decoded);
  EXPECT_TRUE(image.partial);
  ASSERT_EQ(image.height, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Counted from the top, the three bottom rows are y = 2 and below, and the row that was cut
      // is y = 1, where x = 0 to 2 survive.
      const bool read = y >= 2 || (y == 1 && x < 3);
      EXPECT_EQ(image.pixels[y * kWidth + x], read ? pixelOf(colourAt(x, y)) : 0u) << x << ", " << y;
    }
}

// Run-length streams on a 4 x 3 picture. Expected indices top row first;
// -1 marks a pixel no run covers (black).
struct RleCase {
  const char* name;
  int bpp;
  Bytes stream;
  std::vector<int> expected;
};

TEST(BmpReader, RunLengthStreams) {
  // The first case, traced: 2,5 paints two pixels of 5 at the bottom left; 0,2,1,1 moves one right
  // and one row up, to x = 3; 1,7 paints there; 0,0 goes to the top row; 0,3 copies 1,2,3 and
  // skips a padding byte; 0,1 ends. In RLE4 the count is in pixels, so 5,0x12 gives 1,2,1,2 and a
  // clipped fifth.
  const RleCase cases[] = {
      {"runs, delta, absolute with padding, end of bitmap", 8,
       {2, 5, 0, 2, 1, 1, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1},
       {1, 2, 3, -1, -1, -1, -1, 7, 5, 5, -1, -1}},
      {"a run past the row end is clipped, not wrapped", 8,
       {6, 4, 0, 0, 1, 9, 0, 1},
       {-1, -1, -1, -1, 9, -1, -1, -1, 4, 4, 4, 4}},
      {"an absolute run past the row end is clipped", 8,
       {0, 5, 1, 2, 3, 4, 5, 0, 1, 8, 0, 1},
       {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 3, 4}},
      {"a delta past the picture ends it", 8,
       {1, 3, 0, 2, 0, 9, 1, 6},
       {-1, -1, -1, -1, -1, -1, -1, -1, 3, -1, -1, -1}},
      {"data ending inside an absolute run", 8,
       {0, 4, 1, 2},
       {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, -1, -1}},
      {"data ending inside a delta", 8,
       {1, 3, 0, 2, 1},
       {-1, -1, -1, -1, -1, -1, -1, -1, 3, -1, -1, -1}},
      {"runs after the last row are ignored", 8,
       {0, 0, 0, 0, 0, 0, 0, 0, 4, 1},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"index past the palette is black", 8,
       {4, 200, 0, 1},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"RLE4: alternating nibbles, absolute nibbles", 4,
       {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 1, 0x60, 0, 1},
       {-1, -1, -1, -1, 3, 4, 5, 6, 1, 2, 1, 2}},
      {"RLE4: odd absolute run padded to a word", 4,
       {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 1, 0x70, 0, 1},
       {-1, -1, -1, -1, 7, -1, -1, -1, 1, 2, 3, 4}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpLayout layout;
    layout.width = 4;
    layout.height = 3;
    layout.bpp = c.bpp;
    layout.compression = c.bpp == 8 ? 1 : 2;
    // The palette has 16 entries even at 8 bits per pixel, which puts index 200 in the table past
    // its end.
    for (unsigned i = 0; i < 16; ++i) layout.palette.push_back(paletteColour(i));
    layout.coloursUsed = 16;
    Image image;
    // Streams that break off early must count as decoded too, so this holds for all the cases.
    ASSERT_EQ(decodeBytes(bmpBytes(layout, c.stream), image), DecodeResult::Decoded);
    ASSERT_EQ(image.pixels.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i)
      EXPECT_EQ(image.pixels[i], c.expected[i] < 0 ? 0u : pixelOf(paletteColour(c.expected[i])))
          << "pixel " << i % 4 << ", " << i / 4;
  }
}

}  // namespace
