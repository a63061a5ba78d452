// The four decoders against the generated fixtures: every variant decodes to
// its pattern, each decoder refuses what is not its format or too large, and
// damaged data never crashes nor gives a picture of the wrong size.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "decode_support.h"
#include "fixtures/pattern.h"
#include "platform/core/decode/decode_bmp.h"
#include "platform/core/decode/decode_jpeg.h"
#include "platform/core/decode/decode_png.h"
#include "platform/core/decode/decode_tiff.h"

using namespace s3d;

using namespace fixture;

namespace {

// Expected pictures are functions of (x, y), built from the pattern formulas, so a decoded image
// is compared pixel by pixel without stored reference images. The tables kPictures and kRefusals
// feed several tests at once: a fixture added to kPictures is also offered to the other decoders,
// cut short and damaged. decoderFor picks the decoder from the start of the file name, so a name
// in these tables has to begin with one of the known prefixes. The later tests cut or edit one
// fixture at a chosen place and check how much of the picture survives.
Pixel greyPixel(unsigned v) { return static_cast<Pixel>(v << 16 | v << 8 | v); }

// A sample of `bits` as an 8-bit value: v * 255 / max, rounded.
unsigned scaled(unsigned v, int bits) {
  // Scaling by the maximum maps full to full: a 5-bit 31 gives 255, where a plain shift by 3 would
  // give 248. A 5-bit 16 gives 131.6, rounded to 132.
  return static_cast<unsigned>(std::lround(v * 255.0 / ((1u << bits) - 1)));
}

// The lambda holds its own copy of bits, so it can be kept in the tables after this call has
// returned.
auto paletted(int bits) {
  return [bits](int x, int y) { return pixelOf(paletteColour(sampleAt(x, y, bits))); };
}

// Few bits still span black to white: 2-bit samples 0 to 3 give 0, 85, 170 and 255.
auto greys(int bits) {
  return [bits](int x, int y) { return greyPixel(scaled(sampleAt(x, y, bits), bits)); };
}

// The pattern after keeping the top bits of each channel in a 16-bit word.
auto masked(int rBits, int gBits, int bBits) {
  // Each channel loses its low bits and is then widened again. With 5 bits, 200 becomes 25, which
  // scales back to 206, so the expected picture differs from the plain pattern.
  return [=](int x, int y) {
    const Rgb c = colourAt(x, y);
    return static_cast<Pixel>(scaled(c.r >> (8 - rBits), rBits) << 16 | scaled(c.g >> (8 - gBits), gBits) << 8 |
                              scaled(c.b >> (8 - bBits), bBits));
  };
}

// Dividing by 8 gives each 8 x 8 square one colour. These squares match the blocks JPEG codes
// separately, so a flat block loses little and a small tolerance is enough.
Pixel colourBlocks(int x, int y) { return pixelOf(blockColour(x / 8, y / 8)); }
Pixel greyBlocks(int x, int y) { return greyPixel(blockGrey(x / 8, y / 8)); }

// Adobe CMYK: inverted inks, so each channel is ink * black / 255.
Pixel inkBlocks(int x, int y) {
  const Cmyk c = blockInks(x / 8, y / 8);
  // Cyan, magenta and yellow land in red, green and blue. A stored ink of 200 with a stored black
  // of 128 gives 200 * 128 / 255, rounded to 100.
  auto mix = [&](int ink) { return static_cast<unsigned>(std::lround(ink * c.k / 255.0)); };
  return static_cast<Pixel>(mix(c.c) << 16 | mix(c.m) << 8 | mix(c.y));
}

// The defaults suit the lossless fixtures with the common pattern, so their rows name just a file
// and a function. The JPEG rows set all the fields.
struct Expected {
  const char* file;
  std::function<Pixel(int x, int y)> pixel;
  int tolerance = 0;  // per channel, for lossy files
  int width = kWidth;
  int height = kHeight;
};

// Many rows share one function because the same picture is stored in different ways, such as
// top-down, interlaced or compressed. For 16-bit grey the high byte is what must remain.
const Expected kPictures[] = {
    {"bmp_1.bmp", paletted(1)},
    {"bmp_4.bmp", paletted(4)},
    {"bmp_8.bmp", paletted(8)},
    {"bmp_8_short_palette.bmp",
     [](int x, int y) {  // indices past the 100 palette entries are black
       // Index 99 is the last with a colour, and index 100 is already black.
       const unsigned i = sampleAt(x, y, 8);
       return i < 100 ? pixelOf(paletteColour(i)) : 0u;
     }},
    {"bmp_core_8.bmp", paletted(8)},
    {"bmp_core_24.bmp", patternPixel},
    {"bmp_24.bmp", patternPixel},
    {"bmp_24_topdown.bmp", patternPixel},
    {"bmp_v4_24.bmp", patternPixel},
    {"bmp_16.bmp", masked(5, 5, 5)},
    {"bmp_16_565.bmp", masked(5, 6, 5)},
    {"bmp_52_16_565.bmp", masked(5, 6, 5)},
    {"bmp_32.bmp", patternPixel},
    {"bmp_32_fields.bmp", patternPixel},
    {"bmp_56_32_fields.bmp", patternPixel},
    {"bmp_v5_32_fields.bmp", patternPixel},
    {"bmp_rle8.bmp", paletted(8)},
    {"bmp_rle4.bmp", paletted(4)},
    {"png_pal8.png", paletted(8)},
    {"png_pal8_trns.png", paletted(8)},
    {"png_pal2.png", paletted(2)},
    {"png_grey1.png", greys(1)},
    {"png_grey2.png", greys(2)},
    {"png_grey2_adam7.png", greys(2)},
    {"png_grey4.png", greys(4)},
    {"png_grey8.png", greys(8)},
    {"png_grey16.png", [](int x, int y) { return greyPixel(grey16At(x, y) >> 8); }},
    {"png_greyalpha8.png", greys(8)},
    {"png_rgb8.png", patternPixel},
    {"png_rgb8_adam7.png", patternPixel},
    {"png_rgb8_trns.png", patternPixel},
    {"png_rgb8_small_idat.png", patternPixel},
    {"png_rgb16.png", patternPixel},
    {"png_rgba8.png", patternPixel},
    {"png_rgba16.png", patternPixel},
    {"jpeg_rgb.jpg", colourBlocks, 3, kJpegWidth, kJpegHeight},
    {"jpeg_progressive.jpg", colourBlocks, 3, kJpegWidth, kJpegHeight},
    {"jpeg_grey.jpg", greyBlocks, 0, kJpegWidth, kJpegHeight},
    {"jpeg_cmyk.jpg", inkBlocks, 3, kJpegWidth, kJpegHeight},
    {"jpeg_ycck.jpg", inkBlocks, 4, kJpegWidth, kJpegHeight},
    {"tiff_none.tif", patternPixel},
    {"tiff_lzw.tif", patternPixel},
    {"tiff_packbits.tif", patternPixel},
    {"tiff_zip.tif", patternPixel},
    {"tiff_bigendian.tif", patternPixel},
    {"tiff_grey.tif", greys(8)},
};

struct Refusal {
  const char* file;
  const char* reason;  // part of `why`; "" when the library words it
};

// A reason has to appear somewhere inside the decoder's message, so rewording a message can break
// a row here.
const Refusal kRefusals[] = {
    {"tiff_deflate.tif", "Deflate"},     {"tiff_ojpeg.tif", "JPEG"},
    {"bmp_huge.bmp", "too large"},       {"png_10000x10000.png", "too large"},
    {"png_16385x1.png", ""},             {"tiff_huge.tif", "too large"},
    {"jpeg_huge.jpg", "too large"},
};

// These names match no prefix in kDecoders, so decoderFor would return null for them. They are
// meant for loops that go through the decoders themselves.
const char* const kNonPictures[] = {"not_picture.gif", "not_picture.txt"};

// Returns the largest difference over the three channels: 0x102030 against 0x112530 gives 5. The
// casts to int matter, since an unsigned difference would wrap instead of going negative. Bits 24
// to 31 are ignored.
int channelGap(Pixel a, Pixel b) {
  int gap = 0;
  for (int shift : {0, 8, 16}) gap = std::max(gap, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return gap;
}

// "" when every pixel is within tolerance, else where the first one is not.
std::string mismatch(const Image& image, const std::function<Pixel(int, int)>& expected, int tolerance,
                     int rowsFrom = 0, int rowsTo = -1) {
  // Rows run from rowsFrom up to but not including rowsTo, so 0, 1 checks just the top row. A
  // negative rowsTo means the whole height. The range is not checked against the image, so callers
  // assert the height first.
  if (rowsTo < 0) rowsTo = image.height;
  for (int y = rowsFrom; y < rowsTo; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Pixel got = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      // The top byte is no colour and is always clear, whatever the tolerance.
      if (channelGap(got, expected(x, y)) > tolerance || (got >> 24) != 0) {
        std::ostringstream s;
        // The coordinates go out before std::hex is set, so they stay decimal while both colours
        // are in hex.
        s << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected " << expected(x, y);
        return s.str();
      }
    }
  return "";
}

TEST(PictureSizeLimit, SidesAndPixelCount) {
  struct Case {
    std::uint64_t width, height;
    bool allowed;
  };
  // The pixel limit is 16384 x 2048, equal to 8192 x 4096, and one more row breaks it. The last
  // two cases wrap in 64 bits: 2^32 squared becomes 0 and UINT64_MAX squared becomes 1, so a check
  // of the product alone would let them through.
  const Case cases[] = {
      {0, 1, false},         {1, 0, false},          {1, 1, true},
      {16384, 1, true},      {16385, 1, false},      {1, 16385, false},
      {16384, 2048, true},   {16384, 2049, false},   {8192, 4096, true},
      {8192, 4097, false},   {1ull << 32, 1ull << 32, false}, {UINT64_MAX, UINT64_MAX, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pictureSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
}

TEST(Decoders, EveryFixtureGivesItsPattern) {
  for (const Expected& e : kPictures) {
    SCOPED_TRACE(e.file);
    Image image;
    std::string why;
    ASSERT_EQ(decode(decoderFor(e.file), readFixture(e.file), image, why), DecodeResult::Decoded) << why;
    // The sizes are asserted before mismatch runs, because it indexes the pixels by width and
    // height and would read out of range on a short buffer.
    ASSERT_EQ(image.width, e.width);
    ASSERT_EQ(image.height, e.height);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(e.width) * e.height);
    EXPECT_FALSE(image.partial) << why;
    EXPECT_EQ(mismatch(image, e.pixel, e.tolerance), "");
  }
}

// Pixels that are fully transparent in the file keep their colour.
TEST(Decoders, AlphaIsDroppedNotApplied) {
  // The transparent function selects the pixels to look at, and colour says what they must still
  // hold.
  struct Case {
    const char* file;
    std::function<Pixel(int, int)> colour;
    std::function<bool(int, int)> transparent;
  };
  auto alphaZero = [](int x, int y) { return alphaAt(x, y) == 0; };
  // The alpha fixtures ask alphaAt, the palette one looks up the alpha of its index, and the last
  // counts as transparent each pixel with the same colour as the one at (0, 0).
  const Case cases[] = {
      {"png_rgba8.png", patternPixel, alphaZero},
      {"png_rgba16.png", patternPixel, alphaZero},
      {"png_greyalpha8.png", greys(8), alphaZero},
      {"png_pal8_trns.png", paletted(8), [](int x, int y) { return paletteAlpha(sampleAt(x, y, 8)) == 0; }},
      {"png_rgb8_trns.png", patternPixel, [](int x, int y) { return patternPixel(x, y) == patternPixel(0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Image image;
    std::string why;
    ASSERT_EQ(decode(decodePng, readFixture(c.file), image, why), DecodeResult::Decoded);
    int shown = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (!c.transparent(x, y)) continue;
        EXPECT_EQ(image.pixels[y * kWidth + x], c.colour(x, y)) << x << ", " << y;
        // Counts the transparent pixels whose colour is not black. If there were none, a decoder
        // that blended them to black would pass unnoticed.
        shown += c.colour(x, y) != 0;
      }
    EXPECT_GT(shown, 0) << "the fixture has no coloured transparent pixel";
  }
}

TEST(Decoders, EachRefusesTheOtherFormats) {
  for (const Expected& e : kPictures) {
    const Bytes bytes = readFixture(e.file);
    for (const NamedDecoder& d : kDecoders) {
      // Decoders are compared as function pointers, which leaves the other three for each fixture.
      if (d.decode == decoderFor(e.file)) continue;
      SCOPED_TRACE(std::string(e.file) + " offered to the " + d.prefix + " decoder");
      Image image;
      std::string why;
      // OtherFormat is distinct from Refused, which the tests expect for a file of the decoder's
      // own format that it will not read.
      EXPECT_EQ(decode(d.decode, bytes, image, why), DecodeResult::OtherFormat);
      EXPECT_FALSE(why.empty());
      EXPECT_TRUE(image.pixels.empty());
    }
  }
  for (const char* file : kNonPictures)
    for (const NamedDecoder& d : kDecoders) {
      SCOPED_TRACE(std::string(file) + " offered to the " + d.prefix + " decoder");
      Image image;
      std::string why;
      EXPECT_EQ(decode(d.decode, readFixture(file), image, why), DecodeResult::OtherFormat);
      EXPECT_FALSE(why.empty());
    }
}

TEST(Decoders, RefusedCompressionsAndOversizedHeaders) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.file);
    Image image;
    // A marker text shows whether the decoder wrote its own message or left the caller's string as
    // it was.
    std::string why = "stale";
    EXPECT_EQ(decode(decoderFor(r.file), readFixture(r.file), image, why), DecodeResult::Refused);
    EXPECT_TRUE(image.pixels.empty());
    // The size in an oversized header must not leak into the image of a refused file.
    EXPECT_EQ(image.width, 0);
    EXPECT_NE(why, "stale");
    EXPECT_NE(why.find(r.reason), std::string::npos) << why;
  }
}

TEST(Decoders, NoDataAtAllIsNoPicture) {
  for (const NamedDecoder& d : kDecoders) {
    SCOPED_TRACE(d.prefix);
    Image image;
    std::string why;
    EXPECT_EQ(d.decode(nullptr, 0, image, why), DecodeResult::OtherFormat);
    // 'B' is the first byte of the BMP signature. One matching byte must not be enough, and a
    // second one may not be read.
    const std::uint8_t one = 'B';
    EXPECT_EQ(d.decode(&one, 1, image, why), DecodeResult::OtherFormat);
  }
}

// Every file, cut short anywhere: refused, or a picture of its full size.
TEST(Decoders, TruncatedFilesKeepTheirSize) {
  std::vector<std::string> files;
  for (const Expected& e : kPictures) files.push_back(e.file);
  for (const Refusal& r : kRefusals) files.push_back(r.file);
  for (const std::string& file : files) {
    const Bytes whole = readFixture(file);
    const DecodeFn fn = decoderFor(file);
    Image full;
    std::string why;
    // False for the fixtures in kRefusals. They go through the cuts as well, and each of their cut
    // copies has to fail too.
    const bool fullDecodes = decode(fn, whole, full, why) == DecodeResult::Decoded;
    // The small fixed cuts fall in or near the headers, and the fractions fall further on, mostly
    // in the data of larger files.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{8}, std::size_t{16},
                            std::size_t{40}, whole.size() / 3, whole.size() / 2, whole.size() * 4 / 5,
                            whole.size() - 1}) {
      // Skips cuts that would not shorten a small file. For an empty file, size() - 1 wraps to a
      // huge value and is skipped here as well.
      if (cut >= whole.size()) continue;
      SCOPED_TRACE(file + " cut to " + std::to_string(cut) + " bytes");
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      Image image;
      if (decode(fn, part, image, why) != DecodeResult::Decoded) {
        EXPECT_TRUE(image.pixels.empty());
        continue;
      }
      // Without a full picture, the comparisons below would have nothing valid to measure against.
      ASSERT_TRUE(fullDecodes) << "a cut copy decodes while the whole file is refused";
      EXPECT_EQ(image.width, full.width);
      EXPECT_EQ(image.height, full.height);
      EXPECT_EQ(image.pixels.size(), full.pixels.size());
    }
  }
}

// Random byte changes (a fixed seed): whatever comes out is consistent.
TEST(Decoders, DamagedBytesGiveNoBrokenPicture) {
  // The standard fixes the output of mt19937 for a given seed, so a failure can be repeated. All
  // the files draw from one sequence, so adding or moving a row in kPictures changes the damage
  // done to the rows after it.
  std::mt19937 random(20240611);
  for (const Expected& e : kPictures) {
    const Bytes whole = readFixture(e.file);
    const DecodeFn fn = decoderFor(e.file);
    for (int variant = 0; variant < 40; ++variant) {
      Bytes damaged = whole;
      // Cycles through 1 to 4 changes: variants 0 to 3 make 1, 2, 3 and 4, and variant 4 starts
      // again at 1.
      const int changes = 1 + variant % 4;
      for (int i = 0; i < changes; ++i)
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      Image image;
      std::string why;
      if (decode(fn, damaged, image, why) != DecodeResult::Decoded) {
        EXPECT_TRUE(image.pixels.empty()) << e.file;
        EXPECT_FALSE(why.empty()) << e.file;
        continue;
      }
      // The damage may have hit the size fields, so the size need not be that of the fixture. It
      // must only be allowed and match the number of pixels.
      ASSERT_TRUE(pictureSizeAllowed(image.width, image.height)) << e.file;
      ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height) << e.file;
    }
  }
}

TEST(Decoders, PngDamagedAfterTheHeaderKeepsTheRowsBefore) {
  const Bytes whole = readFixture("png_rgb8_small_idat.png");
  // Three fifths of the file leaves the header and the first rows, but not enough data to reach
  // the bottom.
  const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 3 / 5));
  Image image;
  std::string why;
  ASSERT_EQ(decode(decodePng, part, image, why), DecodeResult::Decoded);
  EXPECT_TRUE(image.partial);
  ASSERT_EQ(image.height, kHeight);
  EXPECT_EQ(mismatch(image, patternPixel, 0, 0, 1), "") << "the top row was read before the damage";
  // The rows that were not reached have to be black, not left undefined.
  EXPECT_EQ(mismatch(image, [](int, int) { return 0u; }, 0, kHeight - 1, kHeight), "")
      << "the bottom row was never reached";
}

TEST(Decoders, TiffWithABrokenStripKeepsTheOthers) {
  Image image;
  std::string why;
  ASSERT_EQ(decode(decodeTiff, readFixture("tiff_lzw_damaged.tif"), image, why), DecodeResult::Decoded);
  EXPECT_TRUE(image.partial);
  ASSERT_EQ(image.height, kHeight);
  // The bottom row is left out, as it belongs to the damaged strip. The rows above it must match
  // exactly.
  EXPECT_EQ(mismatch(image, patternPixel, 0, 0, kHeight - 1), "");
}

// Where each marker 0xFF `code` of a JPEG file starts, in file order, past
// the start-of-image marker. Coded data follows each 0xFF of its own with a
// zero byte, so a plain scan of the bytes finds markers only.
std::vector<std::size_t> jpegMarkers(const Bytes& file, std::uint8_t code) {
  std::vector<std::size_t> at;
  // Each position is that of the 0xFF byte, not of the code after it. The test i + 1 < size keeps
  // the look at the second byte inside the file and lets a very short file give an empty list.
  for (std::size_t i = 2; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == code) at.push_back(i);
  return at;
}

constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kAdobeMarker = 0xEE;

TEST(Decoders, JpegCutInItsDataStillDecodes) {
  const Bytes whole = readFixture("jpeg_rgb.jpg");
  const std::vector<std::size_t> scans = jpegMarkers(whole, kStartOfScan);
  ASSERT_FALSE(scans.empty());
  // Taking the last scan puts the cut in coded data, after all the headers.
  const std::size_t scan = scans.back();
  // Half of the coded data holds at least the first block.
  const std::size_t cut = scan + (whole.size() - scan) / 2;
  Image image;
  std::string why;
  ASSERT_EQ(decode(decodeJpeg, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), image, why),
            DecodeResult::Decoded);
  EXPECT_TRUE(image.partial);
  ASSERT_EQ(image.width, kJpegWidth);
  ASSERT_EQ(image.height, kJpegHeight);
  // Only the first pixel is compared, with the tolerance jpeg_rgb.jpg has in kPictures, since
  // blocks further on may lie beyond the cut.
  EXPECT_LE(channelGap(image.pixels[0], colourBlocks(0, 0)), 3);
}

// A progressive file whose last scan repeats without end is accepted, but
// decoding stops at the scan limit: a fatal error after the header.
TEST(Decoders, JpegWithEndlessScansStops) {
  const Bytes whole = readFixture("jpeg_progressive.jpg");
  const std::vector<std::size_t> scans = jpegMarkers(whole, kStartOfScan);
  ASSERT_FALSE(scans.empty());
  const std::size_t lastScan = scans.back();
  // The code below drops the last two bytes as the end-of-image marker FF D9, so the fixture must
  // really end with it.
  ASSERT_EQ(whole[whole.size() - 2], 0xFF);
  ASSERT_EQ(whole.back(), 0xD9);
  Bytes endless(whole.begin(), whole.end() - 2);
  // Appends 2000 more copies of the last scan. They are copied from whole, not from endless, whose
  // own iterators would become invalid as it grows.
  for (int i = 0; i < 2000; ++i) endless.insert(endless.end(), whole.begin() + lastScan, whole.end() - 2);
  // With the end marker back in place the data is not cut short, so missing data cannot be the
  // reason decoding stops.
  endless.insert(endless.end(), {0xFF, 0xD9});
  Image image;
  std::string why;
  ASSERT_EQ(decode(decodeJpeg, endless, image, why), DecodeResult::Decoded);
  EXPECT_TRUE(image.partial);
  EXPECT_EQ(image.width, kJpegWidth);
  // A partial picture could have other causes, so the message has to name the scans.
  EXPECT_NE(why.find("scans"), std::string::npos) << why;
}

// Without Adobe's marker the same stored inks are taken as plain ones.
TEST(Decoders, JpegCmykWithoutAdobeMarkerTakesPlainInks) {
  Bytes file = readFixture("jpeg_cmyk.jpg");
  const std::vector<std::size_t> adobe = jpegMarkers(file, kAdobeMarker);
  ASSERT_FALSE(adobe.empty()) << "the fixture has an Adobe marker";
  const std::size_t marker = adobe.front();
  ASSERT_LT(marker + 3, file.size());
  // The length is stored high byte first and counts its own two bytes but not the marker's two,
  // hence the 2 added. A stored 00 0E means 14, so 16 bytes are removed.
  const std::size_t length = 2 + (file[marker + 2] << 8 | file[marker + 3]);
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(marker),
             file.begin() + static_cast<std::ptrdiff_t>(marker + length));
  Image image;
  std::string why;
  ASSERT_EQ(decode(decodeJpeg, file, image, why), DecodeResult::Decoded) << why;
  auto plain = [](int x, int y) {
    const Cmyk c = blockInks(x / 8, y / 8);
    // Here 0 means no ink and 255 full ink, so both values are inverted first. Ink 200 with black
    // 128 gives 55 * 127 / 255, rounded to 27, where inkBlocks gives 100.
    auto mix = [&](int ink) { return static_cast<unsigned>(std::lround((255 - ink) * (255 - c.k) / 255.0)); };
    return static_cast<Pixel>(mix(c.c) << 16 | mix(c.m) << 8 | mix(c.y));
  };
  EXPECT_EQ(mismatch(image, plain, 3), "");
}

}  // namespace
