// The batched rasteriser against the straightforward one. Scenes of random
// quads (stretched, shrunk, one pixel wide, grabbed columns, keyed texels,
// every blend code, clipped at every edge) are drawn through the public
// operations, which wait and rasterise the scene together, and the same
// draws are made one after the other with rasteriseQuad on a copy. Reads
// and changes of the back buffer in the middle of a scene must see exactly
// what the one-by-one drawing would have left there. Every kind of row
// kernels the processor has is held against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core_support.h"
#include "mismatch_pictures.h"

using namespace s3d;

namespace {

}  // namespace

void PrintTo(KernelKind kind, std::ostream* out) { *out << kernelKindName(kind); }

namespace {

// Odd sizes: rows end inside a 16-pixel window and a 64-column word.
constexpr int kW = 83;
constexpr int kH = 29;

const Pixel kPalette[] = {0x000000, 0xFF00FF, 0x102030, 0xC86400, 0x6432FF, 0xFFFFFF, 0x0A0B0C};

// The scene as the test sees it: its own copy of the back buffer, drawn one
// quad at a time, and the blend codes the core should be using.
class Reference {
 public:
  explicit Reference(int w = kW, int h = kH) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h, 0) {}
  void clear(Pixel p) { std::fill(pixels_.begin(), pixels_.end(), p); }
  void beginScene() { src_ = 5, dst_ = 6; }
  void blend(int src, int dst) {
    if (src >= 1 && src <= 13) src_ = src;
    if (dst >= 1 && dst <= 13) dst_ = dst;
  }
  void draw(Quad q, int x, int y, int alpha) {
    int w = 0, h = 0;
    Sprite s = 0;
    if (!quadInfo(q, &w, &h, &s) || !isSprite(s)) return;
    int sw = 0, sh = 0;
    const Pixel* texels = spritePixels(s, &sw, &sh);
    const int a = std::clamp(alpha, 0, 255);
    rasteriseQuad(texels, sw, sh, colourToPixel(spriteColourKey(s)), w, h, x, y, a, src_, dst_, pixels_.data(), w_,
                  h_);
  }
  const std::vector<Pixel>& pixels() const { return pixels_; }
  int width() const { return w_; }

 private:
  int w_, h_;
  std::vector<Pixel> pixels_;
  int src_ = 5, dst_ = 6;
};

std::vector<Pixel> screenCopy() {
  int w = 0, h = 0;
  const Pixel* p = screenPixels(&w, &h);
  return p ? std::vector<Pixel>(p, p + static_cast<std::size_t>(w) * h) : std::vector<Pixel>{};
}

// Where two buffers first differ, for a readable failure.
std::string firstDifference(const std::vector<Pixel>& got, const std::vector<Pixel>& want, int width) {
  if (got.size() != want.size()) return "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      char text[96];
      const auto w = static_cast<std::size_t>(width);
      std::snprintf(text, sizeof text, "first at (%zu, %zu): got %06X, want %06X", i % w, i / w, got[i], want[i]);
      return text;
    }
  return "";
}

class EquivalenceTest : public coretest::CoreTest, public ::testing::WithParamInterface<KernelKind> {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    if (!chooseDrawKernels(GetParam()))
      GTEST_SKIP() << "this processor has no " << kernelKindName(GetParam()) << " kernels";
    openScreen(kW, kH);
  }
  void TearDown() override {
    chooseDrawKernels(before_);
    CoreTest::TearDown();
  }
  const KernelKind before_ = currentKernelKind();

  Pixel colour() { return kPalette[rng_() % std::size(kPalette)]; }
  int between(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)); }

  // A sprite of random texels, a few of them its key.
  Sprite randomSprite(int w, int h) {
    std::vector<Pixel> texels(static_cast<std::size_t>(w) * h);
    for (Pixel& t : texels) t = rng_() % 4 == 0 ? colour() : rng_() & 0xFFFFFFu;
    const Sprite s = coretest::spriteFromPixels(w, h, std::move(texels));
    setSpriteColourKey(s, pixelToColour(colour()));
    return s;
  }

  // A quad of a random sprite at a random zoom: its own size, one pixel
  // wide, stretched, shrunk (also by a little more than two), or nothing.
  Quad randomQuad() {
    const int kind = between(0, 9);
    Sprite s;
    if (kind < 3) s = randomSprite(1, between(1, 40));
    else if (kind < 5) s = randomSprite(between(32, 90), between(1, 20));
    else s = randomSprite(between(1, 12), between(1, 12));
    const Quad q = createQuad(s);
    const int zoom = between(0, 7);
    if (zoom == 1) zoomQuad(q, 1, between(1, 45));
    else if (zoom == 2) zoomQuad(q, between(1, 120), between(1, 40));
    else if (zoom == 3) zoomQuad(q, std::max(1, spriteWidth(s) * 2 / 3), std::max(1, spriteHeight(s) / 2));
    else if (zoom == 4 && rng_() % 8 == 0) zoomQuad(q, between(-3, 0), 5);
    else if (zoom == 5) zoomQuad(q, std::max(1, spriteWidth(s) * 15 / 32), spriteHeight(s));
    return q;
  }

  // Columns grabbed from the screen as it is now, as the strips are; keyed
  // on magenta, or now and then on some other colour.
  std::vector<Quad> grabColumns(int height, bool otherKeys) {
    std::vector<Quad> strips;
    for (int x = 0; x <= kW; ++x) {
      const Sprite s = grabSprite(x, 0, 1, height, 5);
      setSpriteColourKey(s, pixelToColour(otherKeys && rng_() % 5 == 0 ? colour() : 0xFF00FF));
      strips.push_back(createQuad(s));
    }
    return strips;
  }

  // On a mismatch the actual, expected and difference pictures are written
  // out, named after the test and the step, and named in the message.
  void expectSame(const Reference& ref, const std::string& what) {
    const std::vector<Pixel> got = screenCopy();
    if (got == ref.pixels()) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + what;
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    const int height = static_cast<int>(ref.pixels().size()) / ref.width();
    FAIL() << what << ": " << firstDifference(got, ref.pixels(), ref.width()) << "; "
           << writeMismatchPictures(name, ref.width(), height, got, ref.pixels());
  }

  std::mt19937 rng_{20240611};
};

// Random scenes of random quads, with every operation that reads or changes
// the back buffer mixed in between the draws.
TEST_P(EquivalenceTest, RandomScenesMatchDrawingOneQuadAtATime) {
  Reference ref;
  // Some texture on the screen for the first strips to be cut from.
  const Quad backdrop = createQuad(randomSprite(19, 7));
  zoomQuad(backdrop, kW, kH);
  drawInScene(backdrop, 0, 0);
  ref.draw(backdrop, 0, 0, 255);
  std::vector<Quad> quads = grabColumns(kH, true);
  for (int i = 0; i < 12; ++i) quads.push_back(randomQuad());

  for (int scene = 0; scene < 150; ++scene) {
    ASSERT_EQ(beginQuads(), 1);
    ref.beginScene();
    const int steps = between(1, 60);
    for (int step = 0; step < steps; ++step) {
      const int op = between(0, 99);
      if (op < 70) {
        const Quad q = quads[rng_() % quads.size()];
        const int x = between(-12, kW + 4), y = rng_() % 3 == 0 ? between(-30, kH + 2) : 0;
        const int alpha = rng_() % 4 == 0 ? between(-20, 300) : 255;
        drawQuad(q, x, y, alpha);
        ref.draw(q, x, y, alpha);
      } else if (op < 80) {
        const int src = between(0, 14), dst = between(0, 14);
        setQuadBlending(src, dst);
        ref.blend(src, dst);
      } else if (op < 84) {
        const Pixel c = colour();
        clearScreen(pixelToColour(c));
        ref.clear(c);
      } else if (op < 88) {
        expectSame(ref, "looked at in the middle of scene " + std::to_string(scene));
        if (HasFatalFailure()) return;
      } else if (op < 91) {
        // Grabbing reads what was drawn so far.
        const int x = between(0, kW - 1), h = between(1, kH);
        const Sprite s = grabSprite(x, kH - h, 1, h, 5);
        int gw = 0, gh = 0;
        const Pixel* got = spritePixels(s, &gw, &gh);
        ASSERT_NE(got, nullptr);
        for (int r = 0; r < h; ++r)
          ASSERT_EQ(got[r], ref.pixels()[static_cast<std::size_t>(kH - h + r) * kW + x])
              << "grab at " << x << " row " << r << " in scene " << scene;
        quads.push_back(createQuad(s));
      } else if (op < 93) {
        // A sprite freed after its quads were drawn: they still show, and
        // its quads draw nothing from then on.
        int w = 0, h = 0;
        Sprite s = 0;
        const Quad q = quads[rng_() % quads.size()];
        if (quadInfo(q, &w, &h, &s)) freeSprite(s);
        quads.push_back(randomQuad());
      } else if (op < 95) {
        // The effects buffer's copy covers the back buffer whole.
        const Pixel c = colour();
        ASSERT_EQ(beginFxBuffer(), 1);
        clearScreen(pixelToColour(c));
        endFxBuffer();
        ref.clear(c);
      } else if (op < 97) {
        flipScreen(1);
        ASSERT_FALSE(headless::frames().empty());
        EXPECT_EQ(headless::frames().back().pixels, ref.pixels()) << "flipped in scene " << scene;
      } else {
        quads.push_back(randomQuad());
      }
    }
    endQuads();
    expectSame(ref, "after scene " + std::to_string(scene));
    if (HasFatalFailure()) return;
    // Now and then the strips are cut again from what the screen shows.
    if (scene % 40 == 39) {
      const std::vector<Quad> more = grabColumns(between(1, kH), true);
      quads.insert(quads.end(), more.begin(), more.end());
    }
  }
}

// The effects' pattern, which takes the fastest paths: strips cut from the
// screen drawn one column each, shifted, with one-pixel-wide raster copies
// beside them, the picture stretched over the whole screen scene after scene
// at one place and then another, and scenes that start with a clear.
TEST_P(EquivalenceTest, StripsRasterCopiesAndRepeatedPicturesMatch) {
  Reference ref;
  const Sprite pictureSprite = randomSprite(131, 41);  // shrunk by less than two
  const Quad picture = createQuad(pictureSprite);
  zoomQuad(picture, kW, kH);
  drawInScene(picture, 0, 0);
  ref.draw(picture, 0, 0, 255);
  const std::vector<Quad> strips = grabColumns(kH, false);

  std::vector<Pixel> rasterTexels(16 * 10);
  for (std::size_t i = 0; i < rasterTexels.size(); ++i) rasterTexels[i] = (i / 16) % 3 == 0 ? 0xFF00FF : 0x20C040 + i;
  const Sprite rasterSprite = coretest::spriteFromPixels(16, 10, rasterTexels);
  setSpriteColourKey(rasterSprite, kMagenta);
  const Quad raster = createQuad(rasterSprite);
  zoomQuad(raster, 1, kH - 1);

  struct Case {
    int shift;        // of the strips
    int rasterAfter;  // columns from the strip to its raster copy; 0: none
    bool clearFirst, pictureFirst, random;
    int srcBlend, dstBlend;
    int step = 2;      // 1: the strips of both parities in one scene
    int oddShift = 0;  // more shift for the odd strips
  };
  const Case cases[] = {
      {0, 1, true, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha},         // one-pixel scan
      {-3, 1, true, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha},        // the same, shifted: windows at the edges
      {2, 3, false, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha},        // dynamic scan, even half-frame
      {-3, 1, false, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha},       // dynamic scan, odd half-frame
      {0, 0, false, false, true, kBlendBothSrcAlpha, kBlendZero},            // aqua contour, even
      {0, 0, false, false, true, kBlendSrcAlpha, kBlendInvSrcAlpha},         // aqua contour, odd
      {0, -1, false, true, false, kBlendSrcAlpha, kBlendInvSrcAlpha},        // scan lines over the picture
      {17, 2, true, true, false, kBlendSrcAlpha, kBlendInvSrcAlpha},         // far shifts: windows at both edges
      {-40, 5, false, true, false, kBlendSrcAlpha, kBlendInvSrcAlpha},
      {0, 0, true, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha, 1},      // every strip at its own column
      {-7, 0, false, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha, 1},
      {5, 0, false, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha, 1},
      {0, 0, false, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, 2},  // odd strips two further
      {4, 0, true, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha, 1, -2},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      for (int parity = 0; parity < 2; ++parity) {
        SCOPED_TRACE(::testing::Message() << "shift " << c.shift << " parity " << parity << " round " << round);
        ASSERT_EQ(beginQuads(), 1);
        ref.beginScene();
        if (c.clearFirst) {
          clearScreen(pixelToColour(0x102030));
          ref.clear(0x102030);
        }
        setQuadBlending(c.srcBlend, c.dstBlend);
        ref.blend(c.srcBlend, c.dstBlend);
        // Round 1 moves the picture, so it is sampled afresh.
        const int px = round == 1 ? 1 : 0;
        if (c.pictureFirst) {
          drawQuad(picture, px, 0, 255);
          ref.draw(picture, px, 0, 255);
        }
        for (int x = c.step == 1 ? 0 : parity; x <= kW; x += c.step) {
          const int at = c.random ? x + (parity ? -1 : 1) * static_cast<int>(rng_() % 2)
                                  : x + c.shift + (x % 2 ? c.oddShift : 0);
          drawQuad(strips[x], at, 0, 255);
          ref.draw(strips[x], at, 0, 255);
          if (c.rasterAfter != 0) {
            drawQuad(raster, at + c.rasterAfter, 0, 255);
            ref.draw(raster, at + c.rasterAfter, 0, 255);
          }
        }
        endQuads();
        expectSame(ref, "scene");
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Scan lines over the picture on a screen of whole 16-column blocks, where
// the picture and the raster copies over it go in one pass: the picture at
// a block's edge or not, sampled afresh, kept or read from what was kept,
// raster rows of the key (the picture shows there), keyed picture texels,
// copies on the even or the odd columns, and a clear first.
TEST_P(EquivalenceTest, ScanLinesOverThePictureMatch) {
  constexpr int kBlocksW = 96, kBlocksH = 23;
  openScreen(kBlocksW, kBlocksH);
  if (HasFatalFailure()) return;
  Reference ref(kBlocksW, kBlocksH);
  const Sprite stretched = randomSprite(53, 17);
  const Sprite ownSize = randomSprite(kBlocksW, kBlocksH);
  std::vector<Pixel> rasterTexels(kBlocksH);
  for (std::size_t i = 0; i < rasterTexels.size(); ++i) rasterTexels[i] = i % 4 == 1 ? 0xFF00FF : 0x305070 + i;
  const Sprite rasterSprite = coretest::spriteFromPixels(1, kBlocksH, rasterTexels);
  setSpriteColourKey(rasterSprite, kMagenta);
  const Quad raster = createQuad(rasterSprite);

  struct Case {
    Sprite picture;
    int x;       // of the picture
    int parity;  // of the columns the copies cover
    bool clearFirst;
  };
  const Case cases[] = {
      {stretched, 0, 0, false}, {stretched, 0, 1, true}, {stretched, 16, 0, false},
      {stretched, 5, 1, false}, {ownSize, 0, 1, false},  {ownSize, -16, 0, true},
  };
  for (const Case& c : cases) {
    const Quad picture = createQuad(c.picture);
    zoomQuad(picture, kBlocksW, kBlocksH);
    // The same scene again and again: sampled, then kept, then read back.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(::testing::Message() << "picture at " << c.x << " parity " << c.parity << " round " << round);
      ASSERT_EQ(beginQuads(), 1);
      ref.beginScene();
      if (c.clearFirst) {
        clearScreen(pixelToColour(0x102030));
        ref.clear(0x102030);
      }
      drawQuad(picture, c.x, 0, 255);
      ref.draw(picture, c.x, 0, 255);
      // Over the picture's columns, as far as the screen shows them.
      for (int x = std::max(0, c.x) + c.parity; x < std::min(kBlocksW, c.x + kBlocksW); x += 2) {
        drawQuad(raster, x, 0, 255);
        ref.draw(raster, x, 0, 255);
      }
      endQuads();
      expectSame(ref, "scene");
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EquivalenceTest, ::testing::ValuesIn(kTestedKernelKinds),
                         [](const ::testing::TestParamInfo<KernelKind>& info) {
                           return std::string(kernelKindName(info.param));
                         });

// What S3D_DRAW_KERNELS comes to on processors of every width: a kind the
// processor has is used; one it lacks, or a name that is no kind, falls back
// to the widest kind with a line saying so.
TEST(KernelSettingTest, FollowsTheSettingWhereItCan) {
  struct Case {
    const char* value;
    KernelKind widest;
    KernelKind kind;
    const char* problem;  // nullptr: none
  };
  const Case cases[] = {
      {nullptr, KernelKind::Avx2, KernelKind::Avx2, nullptr},
      {"", KernelKind::Avx512, KernelKind::Avx512, nullptr},
      {"baseline", KernelKind::Avx512, KernelKind::Baseline, nullptr},
      {"avx2", KernelKind::Avx512, KernelKind::Avx2, nullptr},
      {"avx2", KernelKind::Avx2, KernelKind::Avx2, nullptr},
      {"avx512", KernelKind::Avx512, KernelKind::Avx512, nullptr},
      {"avx512", KernelKind::Avx2, KernelKind::Avx2,
       "S3D_DRAW_KERNELS=avx512: not available on this processor; drawing with the avx2 kernels"},
      {"avx2", KernelKind::Baseline, KernelKind::Baseline,
       "S3D_DRAW_KERNELS=avx2: not available on this processor; drawing with the baseline kernels"},
      {"AVX2", KernelKind::Avx512, KernelKind::Avx512,
       "S3D_DRAW_KERNELS=AVX2: not a kind of drawing kernels (baseline, avx2, avx512); drawing with the avx512 "
       "kernels"},
      {"sse2", KernelKind::Baseline, KernelKind::Baseline,
       "S3D_DRAW_KERNELS=sse2: not a kind of drawing kernels (baseline, avx2, avx512); drawing with the baseline "
       "kernels"},
  };
  for (const Case& c : cases) {
    const KernelSetting s = kernelSettingFor(c.value, c.widest);
    SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + " on " + kernelKindName(c.widest));
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.problem, c.problem ? c.problem : "");
  }
}

// A kind the processor lacks is refused and leaves the kind in use alone.
TEST(KernelSettingTest, RefusesAKindTheProcessorLacks) {
  const KernelKind before = currentKernelKind();
  for (KernelKind kind : kKernelKinds) {
    ASSERT_TRUE(chooseDrawKernels(KernelKind::Baseline));
    const bool has = kind <= widestKernelKind();
    EXPECT_EQ(chooseDrawKernels(kind), has) << kernelKindName(kind);
    EXPECT_EQ(currentKernelKind(), has ? kind : KernelKind::Baseline) << kernelKindName(kind);
  }
  chooseDrawKernels(before);
}

}  // namespace
