// Sprites: loading picture files through the decoder list, grabbing from the
// current drawing target, and what bad handles give.
#include <gtest/gtest.h>

#include <functional>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "core_support.h"
#include "fixtures/pattern.h"

using namespace s3d;

using coretest::CoreTest;
using coretest::Grid;
using coretest::letterColour;

namespace {

std::string fixture(const std::string& name) { return std::string(S3D_FIXTURE_DIR) + "/" + name; }

class SpriteTest : public CoreTest {
 protected:
  void TearDown() override {
    resetDecoders();
    CoreTest::TearDown();
  }
  void enableAll() {
    enableJpegDecoder();
    enableTiffDecoder();
    enablePngDecoder();
  }
  // A scratch file with these bytes, removed with the test.
  std::string scratch(const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "sprites_test_scratch.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    scratch_ = path;
    return path;
  }
  ~SpriteTest() override {
    if (!scratch_.empty()) std::remove(scratch_.c_str());
  }
  std::string scratch_;
};

TEST_F(SpriteTest, LoadingTakesTheFirstDecoderThatAccepts) {
  struct Case {
    const char* file;
    bool decoders;  // JPEG, TIFF and PNG enabled
    int width, height;  // 0: no sprite
  };
  const Case cases[] = {
      {"bmp_24.bmp", false, fixture::kWidth, fixture::kHeight},  // BMP needs no decoder
      {"bmp_24.bmp", true, fixture::kWidth, fixture::kHeight},
      {"png_rgb8.png", false, 0, 0},
      {"png_rgb8.png", true, fixture::kWidth, fixture::kHeight},
      {"jpeg_rgb.jpg", false, 0, 0},
      {"jpeg_rgb.jpg", true, fixture::kJpegWidth, fixture::kJpegHeight},
      {"tiff_none.tif", true, fixture::kWidth, fixture::kHeight},
      {"not_picture.txt", true, 0, 0},
      {"not_picture.gif", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << (c.decoders ? " with decoders" : " without"));
    resetDecoders();
    if (c.decoders) enableAll();
    const Sprite s = loadSprite(fixture(c.file), 5);
    EXPECT_EQ(s != 0, c.width != 0);
    EXPECT_EQ(spriteWidth(s), c.width);
    EXPECT_EQ(spriteHeight(s), c.height);
    if (s) {
      EXPECT_EQ(spriteColourKey(s), kBlack);
      EXPECT_NE(createQuad(s), 0u);
    }
  }
}

TEST_F(SpriteTest, LoadedPixelsAreOpaqueXrgb) {
  enableAll();
  // With an alpha channel too, every format shows the colours it stores.
  for (const char* file :
       {"bmp_24.bmp", "png_rgb8.png", "png_rgba8.png", "bmp_32_alpha.bmp", "tiff_rgba8_straight.tif"}) {
    SCOPED_TRACE(file);
    const Sprite s = loadSprite(fixture(file), 4);
    int w = 0, h = 0;
    const Pixel* p = spritePixels(s, &w, &h);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(w, fixture::kWidth);
    ASSERT_EQ(h, fixture::kHeight);
    // Transparent pixels of the file show their colour; no alpha is kept.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(p[y * w + x], fixture::patternPixel(x, y)) << x << "," << y;
  }
}

TEST_F(SpriteTest, RefusedFilesGiveNoSpriteAndSayWhy) {
  enableAll();
  const struct {
    std::function<std::string()> path;
    std::string why;
  } cases[] = {
      {[] { return std::string(); }, "no file name"},
      {[] { return fixture("no_such_file.bmp"); }, "no such file"},
      {[] { return std::string(S3D_FIXTURE_DIR); }, "not a file"},
      {[&] { return scratch(""); }, "not a BMP, JPEG, TIFF or PNG picture"},
      {[] { return fixture("not_picture.txt"); }, "not a BMP, JPEG, TIFF or PNG picture"},
      {[&] { return scratch("BM"); }, "truncated BMP header"},
      {[&] { return scratch(std::string("BM") + std::string(60, '\x01')); }, "unsupported BMP header size"},
      {[] { return fixture("tiff_deflate.tif"); }, "TIFF compression 32946 (Deflate) is not supported"},
      {[] { return fixture("tiff_ojpeg.tif"); }, "TIFF compression 6 (old-style JPEG) is not supported"},
      {[] { return fixture("jpeg_huge.jpg"); }, "picture too large (or empty): 65000 x 65000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(loadSprite(c.path(), 5), 0u);
    EXPECT_EQ(lastLoadRefusal(), c.why);
  }
  EXPECT_EQ(liveSpriteCount(), 0);
  // A load that succeeds leaves no reason behind.
  EXPECT_NE(loadSprite(fixture("bmp_24.bmp"), 5), 0u);
  EXPECT_EQ(lastLoadRefusal(), "");
}

// Only texture-capable sprites make quads, however the sprite was made.
TEST_F(SpriteTest, ModeDecidesWhetherQuadsCanBeMade) {
  const struct {
    int mode;
    bool quad;
  } cases[] = {{0, false}, {1, false},    {2, false},  {3, false},  {kSpriteModeRaster, true},
               {kSpriteModePicture, true}, {7, true}, {12, true}};
  for (const auto& c : cases) {
    const Sprite loaded = loadSprite(fixture("bmp_24.bmp"), c.mode);
    const Sprite grabbed = grabSprite(0, 0, 2, 2, c.mode);
    ASSERT_NE(loaded, 0u);
    ASSERT_NE(grabbed, 0u);
    EXPECT_EQ(createQuad(loaded) != 0, c.quad) << "mode " << c.mode;
    EXPECT_EQ(createQuad(grabbed) != 0, c.quad) << "mode " << c.mode;
    const Sprite drawn = coretest::spriteFromGrid({"a"}, c.mode);
    EXPECT_EQ(createQuad(drawn) != 0, c.quad) << "mode " << c.mode;
  }
}

TEST_F(SpriteTest, DecodersAreTriedOnlyOnceEnabled) {
  enablePngDecoder();
  enablePngDecoder();  // a second enable adds nothing and breaks nothing
  EXPECT_NE(loadSprite(fixture("png_rgb8.png"), 5), 0u);
  EXPECT_EQ(loadSprite(fixture("jpeg_rgb.jpg"), 5), 0u);
  enableJpegDecoder();
  EXPECT_NE(loadSprite(fixture("jpeg_rgb.jpg"), 5), 0u);
  resetDecoders();
  EXPECT_EQ(loadSprite(fixture("png_rgb8.png"), 5), 0u);
  EXPECT_NE(loadSprite(fixture("bmp_24.bmp"), 5), 0u);
}

// The 8 x 8 screen holds a known picture: row y is the letters from
// 'a' + y on, so every pixel of a small rectangle differs.
class GrabTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    Grid rows;
    for (int y = 0; y < 8; ++y) {
      std::string row;
      for (int x = 0; x < 8; ++x) row += static_cast<char>('a' + (x + y) % 20);
      rows.push_back(row);
    }
    drawInScene(quadOf(rows), 0, 0);
  }
  Grid spriteGrid(Sprite s) {
    int w = 0, h = 0;
    const Pixel* p = spritePixels(s, &w, &h);
    return p ? coretest::gridOf(p, w, h, 0, 0, w, h) : Grid{};
  }
};

TEST_F(GrabTest, CopiesThePartOfTheRectangleInsideTheTarget) {
  struct Case {
    int x, y, w, h;
    Grid expected;
  };
  const Case cases[] = {
      {2, 1, 3, 2, {"def", "efg"}},
      {0, 0, 1, 1, {"a"}},
      {7, 7, 1, 1, {"o"}},
      {0, 0, 8, 1, {"abcdefgh"}},
      // Partly outside: what lies inside is copied, the rest is black.
      {6, 0, 3, 1, {"gh."}},
      {-1, 0, 2, 1, {".a"}},
      {0, 7, 1, 2, {"h", "."}},
      {0, -1, 1, 2, {".", "a"}},
      {5, -2, 1, 12, {".", ".", "f", "g", "h", "i", "j", "k", "l", "m", ".", "."}},
      {-1, -1, 3, 3, {"...", ".ab", ".bc"}},
      {7, 6, 3, 3, {"n..", "o..", "..."}},
      // Wholly outside: black.
      {8, 0, 1, 2, {".", "."}},
      {0, 8, 2, 1, {".."}},
      {INT_MAX, INT_MAX, 2, 2, {"..", ".."}},
      {INT_MIN, 0, 1, 1, {"."}},
      {INT_MAX - 1, INT_MAX - 1, 1, 1, {"."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const Sprite s = grabSprite(c.x, c.y, c.w, c.h, 5);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(spriteColourKey(s), kBlack);
    EXPECT_EQ(spriteGrid(s), c.expected);
  }
}

TEST_F(GrabTest, RefusesSizesItCannotMake) {
  const int before = liveSpriteCount();
  const int sizes[][2] = {{0, 1}, {1, 0}, {-1, 1}, {1, -3}, {16385, 1}, {1, 16385}, {10000, 10000}};
  for (const auto& size : sizes)
    EXPECT_EQ(grabSprite(0, 0, size[0], size[1], 5), 0u) << size[0] << " x " << size[1];
  EXPECT_EQ(liveSpriteCount(), before);
}

TEST_F(GrabTest, GrabFaultFailsTheChosenCalls) {
  const int before = liveSpriteCount();
  injectFault(Fault::GrabSprite, 2, 1);
  EXPECT_NE(grabSprite(0, 0, 1, 1, 5), 0u);
  EXPECT_NE(grabSprite(0, 0, 1, 1, 5), 0u);
  EXPECT_EQ(grabSprite(0, 0, 1, 1, 5), 0u);
  EXPECT_NE(grabSprite(0, 0, 1, 1, 5), 0u);
  EXPECT_EQ(liveSpriteCount(), before + 3);
}

TEST_F(GrabTest, WithoutAScreenTheSpriteStaysBlack) {
  closeScreen();
  const Sprite s = grabSprite(0, 0, 2, 1, 5);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(spriteGrid(s), Grid{".."});
}

TEST_F(SpriteTest, BadHandlesGiveNothing) {
  const Sprite s = grabSprite(0, 0, 3, 2, 5);
  const Sprite freed = grabSprite(0, 0, 3, 2, 5);
  freeSprite(freed);
  const Quad q = createQuad(s);
  for (Handle bad : {Handle{0}, freed, Handle{q}}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(isSprite(bad));
    EXPECT_EQ(spriteWidth(bad), 0);
    EXPECT_EQ(spriteHeight(bad), 0);
    int w = -1, h = -1;
    EXPECT_EQ(spritePixels(bad, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    setSpriteColourKey(bad, kMagenta);
    freeSprite(bad);
  }
  EXPECT_TRUE(isSprite(s));
  EXPECT_EQ(spriteWidth(s), 3);
  EXPECT_EQ(spriteHeight(s), 2);
  EXPECT_EQ(liveSpriteCount(), 1);
  setSpriteColourKey(s, letterColour('c'));
  EXPECT_EQ(spriteColourKey(s), letterColour('c'));
}

}  // namespace
