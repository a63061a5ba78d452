// The batched rasteriser on its own, with nothing of the drawing core above
// it: draws made by hand are given to rasteriseDraws, and the same draws are
// made one after the other with rasteriseQuad on a copy. The scenes are the
// effects' (strips cut from one snapshot, shifted, raster copies beside them,
// the picture stretched under scan lines, a clear first) and random ones
// (every zoom, blend code, alpha and key, clipped at every edge). Every kind
// of row kernels the processor has is held to it. This test builds from the
// rasteriser's files alone: the ARM64 build runs it under qemu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mismatch_pictures.h"
#include "platform/core/raster/kernel_choice.h"
#include "platform/core/raster/pending_draw.h"
#include "platform/core/raster/reference_rasteriser.h"
#include "platform/core/raster/resample_cache.h"
#include "platform/core/raster/row_drawing.h"
#include "platform/core/raster/sprite_pixels.h"

using namespace s3d;

namespace {

constexpr Pixel kKey = 0xFF00FF;
const Pixel kPalette[] = {0x000000, kKey, 0x102030, 0xC86400, 0x6432FF, 0xFFFFFF, 0x0A0B0C};

// A sprite with the texels the one-at-a-time drawing reads: its own, or
// for a column cut from a snapshot, that column of the picture it was cut from.
struct TestSprite {
  SpriteObject object;
  std::vector<Pixel> texels;
};

class RasterBatchTest : public ::testing::TestWithParam<KernelKind> {
 protected:
  void SetUp() override {
    if (!chooseDrawKernels(GetParam()))
      GTEST_SKIP() << "this processor has no " << kernelKindName(GetParam()) << " kernels";
  }
  void TearDown() override {
    forgetResampledSprite(0);
    chooseDrawKernels(before_);
  }

  Pixel colour() { return kPalette[rng_() % std::size(kPalette)]; }
  int between(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)); }

  SpriteObject* sprite(int w, int h, std::vector<Pixel> texels) {
    TestSprite& s = sprites_.emplace_back();
    s.object.width = w;
    s.object.height = h;
    s.object.pixels = texels;
    s.texels = std::move(texels);
    return &s.object;
  }
  SpriteObject* randomSprite(int w, int h) {
    std::vector<Pixel> texels(static_cast<std::size_t>(w) * h);
    for (Pixel& t : texels) t = rng_() % 4 == 0 ? colour() : rng_() & 0xFFFFFFu;
    return sprite(w, h, std::move(texels));
  }

  // The columns of a width x height picture as strips sharing one snapshot,
  // their pixels left for the rasteriser to read from it.
  std::vector<SpriteObject*> strips(const std::vector<Pixel>& picture, int width, int height) {
    auto shot = std::make_shared<Snapshot>();
    shot->width = width;
    shot->height = height;
    shot->evenWidth = (width + 1) / 2;
    shot->oddWidth = width / 2;
    shot->even.resize(static_cast<std::size_t>(shot->evenWidth) * height);
    shot->odd.resize(static_cast<std::size_t>(shot->oddWidth) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Pixel p = picture[static_cast<std::size_t>(y) * width + x];
        if (x & 1) shot->odd[static_cast<std::size_t>(y) * shot->oddWidth + x / 2] = p;
        else shot->even[static_cast<std::size_t>(y) * shot->evenWidth + x / 2] = p;
      }
    std::vector<SpriteObject*> made;
    for (int x = 0; x < width; ++x) {
      TestSprite& s = sprites_.emplace_back();
      s.object.width = 1;
      s.object.height = height;
      s.object.origin = shot;
      s.object.originX = x;
      for (int y = 0; y < height; ++y) s.texels.push_back(picture[static_cast<std::size_t>(y) * width + x]);
      made.push_back(&s.object);
    }
    return made;
  }

  const std::vector<Pixel>& texelsOf(const SpriteObject* s) const {
    for (const TestSprite& t : sprites_)
      if (&t.object == s) return t.texels;
    ADD_FAILURE() << "not a sprite of this test";
    return sprites_.front().texels;
  }

  // Draws the scene both ways into copies of `target` and compares them;
  // the batched result is kept as the next scene's target.
  void drawAndCompare(std::vector<Pixel>& target, int width, int height, const std::vector<PendingDraw>& draws,
                      const Pixel* clearFirst, const std::string& what) {
    std::vector<Pixel> want = target;
    if (clearFirst) std::fill(want.begin(), want.end(), *clearFirst);
    for (const PendingDraw& d : draws)
      rasteriseQuad(texelsOf(d.sprite).data(), d.sprite->width, d.sprite->height, d.key, d.width, d.height, d.x,
                    d.y, d.alpha, d.srcBlend, d.dstBlend, want.data(), width, height);
    rasteriseDraws(draws.data(), draws.size(), target.data(), width, height, clearFirst);
    if (target == want) return;
    std::size_t at = 0;
    while (target[at] == want[at]) ++at;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name() + ("." + what);
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    FAIL() << what << ": first difference at (" << at % width << ", " << at / width << "); "
           << writeMismatchPictures(name, width, height, target, want);
  }

  const KernelKind before_ = currentKernelKind();
  std::deque<TestSprite> sprites_;
  std::mt19937 rng_{20261217};
};

PendingDraw drawOf(SpriteObject* s, int x, int y, int src = kBlendSrcAlpha, int dst = kBlendInvSrcAlpha,
                   int alpha = 255) {
  PendingDraw d;
  d.sprite = s;
  d.width = s->width;
  d.height = s->height;
  d.x = x;
  d.y = y;
  d.alpha = alpha;
  d.srcBlend = src;
  d.dstBlend = dst;
  d.key = kKey;
  return d;
}

// The effects' scenes: strips of both parities or one, shifted (blocks at
// both edges), raster copies beside them, the picture stretched (sampled,
// then kept between scenes) under scan lines, with and without a clear.
TEST_P(RasterBatchTest, EffectScenesMatchDrawingOneQuadAtATime) {
  constexpr int kW = 83, kH = 29;  // rows end inside a 16-pixel block
  std::vector<Pixel> picture(static_cast<std::size_t>(kW) * kH);
  for (Pixel& p : picture) p = rng_() % 5 == 0 ? kKey : rng_() & 0xFFFFFFu;
  const std::vector<SpriteObject*> cut = strips(picture, kW, kH);
  SpriteObject* stretched = randomSprite(131, 41);
  std::vector<Pixel> rasterTexels(kH);
  for (std::size_t i = 0; i < rasterTexels.size(); ++i) rasterTexels[i] = i % 3 == 0 ? kKey : 0x20C040 + i;
  SpriteObject* raster = sprite(1, kH, rasterTexels);

  struct Case {
    int shift;       // of the strips
    int rasterAfter; // columns from a strip to its raster copy; 0: none
    int step;        // 2: one parity a scene; 1: both
    bool clearFirst, pictureFirst;
    int src, dst;
  };
  const Case cases[] = {
      {0, 1, 2, true, false, kBlendSrcAlpha, kBlendInvSrcAlpha},   // one-pixel scan
      {-3, 1, 2, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha}, // shifted: blocks at the edges
      {2, 3, 2, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha},  // dynamic scan
      {0, 0, 2, false, false, kBlendBothSrcAlpha, kBlendZero},     // another blend
      {0, -1, 2, false, true, kBlendSrcAlpha, kBlendInvSrcAlpha},  // scan lines over the picture
      {17, 2, 2, true, true, kBlendSrcAlpha, kBlendInvSrcAlpha},   // far shifts
      {-40, 5, 2, false, true, kBlendSrcAlpha, kBlendInvSrcAlpha},
      {0, 0, 1, true, false, kBlendSrcAlpha, kBlendInvSrcAlpha},   // every strip at its own column
      {-7, 0, 1, false, false, kBlendSrcAlpha, kBlendInvSrcAlpha},
  };
  std::vector<Pixel> target(static_cast<std::size_t>(kW) * kH, 0x0A0B0C);
  const Pixel clear = 0x102030;
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      for (int parity = 0; parity < 2; ++parity) {
        SCOPED_TRACE(::testing::Message() << "shift " << c.shift << " parity " << parity << " round " << round);
        std::vector<PendingDraw> draws;
        PendingDraw whole = drawOf(stretched, round == 1 ? 1 : 0, 0, c.src, c.dst);
        whole.width = kW;
        whole.height = kH;
        if (c.pictureFirst) draws.push_back(whole);
        for (int x = c.step == 1 ? 0 : parity; x < kW; x += c.step) {
          draws.push_back(drawOf(cut[static_cast<std::size_t>(x)], x + c.shift, 0, c.src, c.dst));
          if (c.rasterAfter != 0) draws.push_back(drawOf(raster, x + c.shift + c.rasterAfter, 0, c.src, c.dst));
        }
        drawAndCompare(target, kW, kH, draws, c.clearFirst ? &clear : nullptr, "scene");
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Random scenes: sprites one column wide, wide, stretched and shrunk, cut
// strips, every blend code (and codes out of range), alphas out of range,
// draws clipped at every edge.
TEST_P(RasterBatchTest, RandomScenesMatchDrawingOneQuadAtATime) {
  constexpr int kW = 83, kH = 29;
  std::vector<Pixel> target(static_cast<std::size_t>(kW) * kH, 0);
  std::vector<Pixel> picture(static_cast<std::size_t>(kW) * kH);
  for (Pixel& p : picture) p = colour();
  std::vector<SpriteObject*> pool = strips(picture, kW, kH);
  for (int i = 0; i < 12; ++i) {
    const int kind = between(0, 2);
    pool.push_back(kind == 0   ? randomSprite(1, between(1, 40))
                   : kind == 1 ? randomSprite(between(32, 90), between(1, 20))
                               : randomSprite(between(1, 12), between(1, 12)));
  }
  for (int scene = 0; scene < 200; ++scene) {
    std::vector<PendingDraw> draws;
    const int count = between(1, 60);
    int src = kBlendSrcAlpha, dst = kBlendInvSrcAlpha;
    for (int i = 0; i < count; ++i) {
      if (rng_() % 8 == 0) {
        // The core passes on what setQuadBlending left: any code 1..13.
        src = between(1, 13);
        dst = between(1, 13);
      }
      SpriteObject* s = pool[rng_() % pool.size()];
      PendingDraw d = drawOf(s, between(-12, kW + 4), rng_() % 3 == 0 ? between(-30, kH + 2) : 0, src, dst,
                             rng_() % 4 == 0 ? between(0, 255) : 255);
      d.key = rng_() % 5 == 0 ? colour() : kKey;
      const int zoom = between(0, 7);
      if (zoom == 1) d.width = 1, d.height = between(1, 45);
      else if (zoom == 2) d.width = between(1, 120), d.height = between(1, 40);
      else if (zoom == 3) d.width = std::max(1, s->width * 2 / 3), d.height = std::max(1, s->height / 2);
      else if (zoom == 4 && rng_() % 8 == 0) d.width = between(-3, 0);
      draws.push_back(d);
    }
    const Pixel clear = colour();
    drawAndCompare(target, kW, kH, draws, rng_() % 6 == 0 ? &clear : nullptr,
                   "scene " + std::to_string(scene));
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, RasterBatchTest, ::testing::ValuesIn(kTestedKernelKinds),
                         [](const ::testing::TestParamInfo<KernelKind>& info) {
                           return std::string(kernelKindName(info.param));
                         });

}  // namespace
