// Drawing rules of the software core, pixel for pixel: nearest-texel
// stretching and shrinking, colour keys, blend factors, clipping at every
// edge and at the int limits, scenes, the effects buffer and flips.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core_support.h"
#include "platform/backend.h"

using namespace s3d;

using coretest::CoreTest;
using coretest::Grid;
using coretest::letterColour;
using coretest::letterPixel;

namespace {

// Pixel centres map to texels: with n texels over w pixels, pixel i takes
// texel floor((i + 0.5) * n / w). The expected grids below were worked out
// by hand from that rule; the quad is drawn at (1, 1) on black.
struct ZoomCase {
  const char* name;
  Grid sprite;
  int w, h;
  Grid expected;  // the zoomed rectangle only
};

const ZoomCase kZoomCases[] = {
    {"same size", {"ab", "cd"}, 2, 2, {"ab", "cd"}},
    // 2 -> 5 columns: centres 0.2 0.6 1.0 1.4 1.8; 3 -> 7 rows: 0 0 1 1 1 2 2.
    {"stretch 2x3 to 5x7",
     {"ab", "cd", "ef"},
     5,
     7,
     {"aabbb", "aabbb", "ccddd", "ccddd", "ccddd", "eefff", "eefff"}},
    // 3 -> 4 columns: 0.375 1.125 1.875 2.625.
    {"stretch 3 to 4", {"abc"}, 4, 1, {"abbc"}},
    // 5 -> 2 columns: 1.25 3.75.
    {"shrink 5 to 2", {"abcde"}, 2, 1, {"bd"}},
    // 4 -> 3 columns: 0.67 2.0 3.33; 4 -> 1 row: 2.0.
    {"shrink 4x4 to 3x1", {"abcd", "efgh", "ijkl", "mnop"}, 3, 1, {"ikl"}},
    // 1 column over 6: every pixel takes it.
    {"one texel wide to six", {"a", "b"}, 6, 2, {"aaaaaa", "bbbbbb"}},
};

TEST_F(CoreTest, ZoomedQuadTakesTheNearestTexel) {
  openScreen(10, 10);
  for (const ZoomCase& c : kZoomCases) {
    SCOPED_TRACE(c.name);
    clearScreen(letterColour('.'));
    const Quad q = quadOf(c.sprite);
    ASSERT_NE(q, 0u);
    zoomQuad(q, c.w, c.h);
    drawInScene(q, 1, 1);
    Grid around = screenGrid(0, 0, c.w + 2, c.h + 2);
    // Nothing outside the rectangle is touched.
    EXPECT_EQ(around.front(), std::string(c.w + 2, '.'));
    EXPECT_EQ(around.back(), std::string(c.w + 2, '.'));
    for (int row = 0; row < c.h; ++row) {
      const std::string& line = around[row + 1];
      EXPECT_EQ(line.front(), '.');
      EXPECT_EQ(line.back(), '.');
      EXPECT_EQ(line.substr(1, c.w), c.expected[row]) << "row " << row;
    }
  }
}

TEST_F(CoreTest, UnzoomedQuadDrawsAtTheSpriteSize) {
  const Quad q = quadOf({"abc", "def"});
  int w = 0, h = 0;
  Sprite s = 0;
  ASSERT_TRUE(quadInfo(q, &w, &h, &s));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(spriteWidth(s), 3);
  drawInScene(q, 0, 0);
  EXPECT_EQ(screenGrid(0, 0, 4, 3), (Grid{"abc.", "def.", "...."}));
}

TEST_F(CoreTest, ZoomToNothingDrawsNothing) {
  const Quad q = quadOf({"ab", "cd"});
  const int sizes[][2] = {{0, 3}, {3, 0}, {-1, 3}, {3, -5}, {INT_MIN, INT_MIN}};
  for (const auto& size : sizes) {
    zoomQuad(q, size[0], size[1]);
    drawInScene(q, 0, 0);
    EXPECT_EQ(screenGrid(), Grid(8, std::string(8, '.'))) << size[0] << " x " << size[1];
  }
}

TEST_F(CoreTest, ColourKeyedTexelsLeaveThePixelBelow) {
  struct Case {
    const char* name;
    char key;  // 0: the default key
    std::string sprite, expected;
  };
  const Case cases[] = {
      {"default key is black", 0, "a.bM", "azbM"},
      {"magenta key draws black", 'M', "a.bM", "a.bz"},
      {"a letter as key", 'b', "abba", "azza"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScreen(letterColour('z'));
    const Sprite s = coretest::spriteFromGrid({c.sprite});
    if (c.key) setSpriteColourKey(s, letterColour(c.key));
    else EXPECT_EQ(spriteColourKey(s), kBlack);
    drawInScene(createQuad(s), 0, 0);
    EXPECT_EQ(screenGrid(0, 0, 4, 1), Grid{c.expected});
  }
}

TEST_F(CoreTest, KeyedTexelsAreSkippedUnderEveryBlend) {
  // A keyed texel is not drawn at all, not even blended at alpha 0.
  clearScreen(letterColour('z'));
  const Sprite s = coretest::spriteFromGrid({"M"});
  setSpriteColourKey(s, kMagenta);
  const Quad q = createQuad(s);
  ASSERT_EQ(beginQuads(), 1);
  setQuadBlending(kBlendZero, kBlendZero);  // would paint black over anything drawn
  drawQuad(q, 0, 0, 128);
  endQuads();
  EXPECT_EQ(screenAt(0, 0), letterPixel('z'));
}

// One texel S over one pixel D. Each channel is S*fs + D*fd, in 1/255 steps,
// rounded to nearest and clamped; the expected values were worked out by hand.
// S = (200, 100, 0), D = (100, 50, 255).
constexpr Pixel kS = 0xC86400;
constexpr Pixel kD = 0x6432FF;

struct BlendCase {
  int src, dst, alpha;
  Pixel expected;
};

const BlendCase kBlendCases[] = {
    {kBlendSrcAlpha, kBlendInvSrcAlpha, 255, kS},              // alpha 255 replaces exactly
    {kBlendBothSrcAlpha, kBlendZero, 255, kS},                 // both-source-alpha ignores the destination code
    {kBlendSrcAlpha, kBlendInvSrcAlpha, 0, kD},                // alpha 0 leaves the pixel
    {kBlendSrcAlpha, kBlendInvSrcAlpha, 128, 0x964B7F},        // 150.2, 75.1, 127.0
    {kBlendBothSrcAlpha, kBlendZero, 128, 0x964B7F},           // same as source alpha, inverse source alpha
    {kBlendBothSrcAlpha, kBlendOne, 128, 0x964B7F},            // destination code really is ignored
    {kBlendBothInvSrcAlpha, kBlendZero, 255, kD},              // inverse pair: source 0, destination 1
    {kBlendBothInvSrcAlpha, kBlendZero, 51, 0xB45A33},         // 0.8*S + 0.2*D: 180, 90, 51
    {kBlendOne, kBlendOne, 77, 0xFF96FF},                      // one + one saturates: 300->255, 150, 255
    {kBlendZero, kBlendOne, 255, kD},                          // zero + one keeps the pixel
    {kBlendOne, kBlendZero, 0, kS},                            // one + zero copies whatever the alpha
    {kBlendSrcColour, kBlendZero, 255, 0x9D2700},              // S*S: 156.9, 39.2, 0
    {kBlendDestColour, kBlendZero, 255, 0x4E1400},             // S*D: 78.4, 19.6, 0
    {kBlendInvSrcColour, kBlendInvDestColour, 255, 0x686500},  // S*(1-S) + D*(1-D): 103.9, 101.0, 0
    {kBlendDestAlpha, kBlendInvDestAlpha, 0, kS},              // the buffer has no alpha: dest alpha is 1
    {kBlendSrcAlphaSat, kBlendOne, 255, kD},                   // saturated alpha is min(As, 1 - 1) = 0
    {kBlendSrcAlpha, kBlendInvSrcAlpha, 300, kS},              // alpha above 255 counts as 255
    {kBlendSrcAlpha, kBlendInvSrcAlpha, -7, kD},               // alpha below 0 counts as 0
};

TEST_F(CoreTest, BlendFactorsMixSourceAndDestination) {
  const Quad q = createQuad(coretest::spriteFromPixels(1, 1, {kS}));
  for (const BlendCase& c : kBlendCases) {
    SCOPED_TRACE(::testing::Message() << "blend " << c.src << "," << c.dst << " alpha " << c.alpha);
    clearScreen(pixelToColour(kD));
    ASSERT_EQ(beginQuads(), 1);
    setQuadBlending(c.src, c.dst);
    drawQuad(q, 2, 3, c.alpha);
    endQuads();
    EXPECT_EQ(screenAt(2, 3), c.expected);
    EXPECT_EQ(screenAt(1, 3), kD);
  }
}

TEST_F(CoreTest, BeginQuadsRestoresSourceAlphaBlending) {
  const Quad q = quadOf({"a"});
  clearScreen(letterColour('z'));
  ASSERT_EQ(beginQuads(), 1);
  setQuadBlending(kBlendZero, kBlendOne);  // keep the destination
  drawQuad(q, 0, 0, 255);
  endQuads();
  EXPECT_EQ(screenAt(0, 0), letterPixel('z'));
  drawInScene(q, 0, 0);  // the new scene blends by source alpha again
  EXPECT_EQ(screenAt(0, 0), letterPixel('a'));
}

TEST_F(CoreTest, UnknownBlendCodesLeaveTheFactor) {
  const Quad q = quadOf({"a"});
  clearScreen(letterColour('z'));
  ASSERT_EQ(beginQuads(), 1);
  setQuadBlending(kBlendOne, kBlendZero);  // copy, whatever the alpha
  setQuadBlending(0, 99);  // neither code exists
  setQuadBlending(14, -1);
  drawQuad(q, 0, 0, 0);
  endQuads();
  EXPECT_EQ(screenAt(0, 0), letterPixel('a'));
}

// Clipping on a 6 x 4 screen: the 3 x 2 sprite "abc/def" at each edge.
struct ClipCase {
  int x, y;
  Grid expected;
};

const Grid kEmpty = {"......", "......", "......", "......"};
const ClipCase kClipCases[] = {
    {0, 0, {"abc...", "def...", "......", "......"}},
    {-1, 1, {"......", "bc....", "ef....", "......"}},
    {4, 0, {"....ab", "....de", "......", "......"}},
    {1, -1, {".def..", "......", "......", "......"}},
    {2, 3, {"......", "......", "......", "..abc."}},
    {5, 3, {"......", "......", "......", ".....a"}},
    {-2, -1, {"f.....", "......", "......", "......"}},
    {-3, 0, kEmpty},
    {6, 0, kEmpty},
    {0, 4, kEmpty},
    {0, -2, kEmpty},
    {INT_MIN, 0, kEmpty},
    {INT_MAX, 0, kEmpty},
    {0, INT_MIN, kEmpty},
    {0, INT_MAX, kEmpty},
    {INT_MAX, INT_MAX, kEmpty},
    {INT_MIN, INT_MIN, kEmpty},
};

TEST_F(CoreTest, QuadsAreClippedAtEveryEdge) {
  openScreen(6, 4);
  const Quad q = quadOf({"abc", "def"});
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.x << "," << c.y);
    clearScreen(kBlack);
    drawInScene(q, c.x, c.y);
    EXPECT_EQ(screenGrid(), c.expected);
  }
}

TEST_F(CoreTest, HugeZoomSizesDoNotOverflow) {
  openScreen(6, 4);
  const Quad q = quadOf({"abc", "def"});
  struct Case {
    int x, y, w, h;
    Grid expected;
  };
  const Case cases[] = {
      // The first texel covers the whole screen.
      {0, 0, INT_MAX, INT_MAX, {"aaaaaa", "aaaaaa", "aaaaaa", "aaaaaa"}},
      // Ends at x = -1: nothing shows.
      {INT_MIN, 0, INT_MAX, 2, kEmpty},
      // Only the last three of INT_MAX columns show; they all map to the
      // last texel, which needs 64-bit texel arithmetic.
      {-(INT_MAX - 3), 0, INT_MAX, 2, {"ccc...", "fff...", "......", "......"}},
      {0, -(INT_MAX - 2), 2, INT_MAX, {"df....", "df....", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    clearScreen(kBlack);
    zoomQuad(q, c.w, c.h);
    drawInScene(q, c.x, c.y);
    EXPECT_EQ(screenGrid(), c.expected);
  }
}

TEST_F(CoreTest, BadHandlesDrawAndMakeNothing) {
  const Sprite s = coretest::spriteFromGrid({"ab"});
  const Quad q = createQuad(s);
  ASSERT_NE(q, 0u);
  const Sprite freedSprite = coretest::spriteFromGrid({"cd"});
  const Quad orphan = createQuad(freedSprite);
  freeSprite(freedSprite);
  const Quad freedQuad = createQuad(s);
  freeQuad(freedQuad);

  EXPECT_EQ(createQuad(0), 0u);
  EXPECT_EQ(createQuad(freedSprite), 0u);
  EXPECT_EQ(createQuad(q), 0u);  // a quad handle is not a sprite
  EXPECT_FALSE(isQuad(0));
  EXPECT_FALSE(isQuad(freedQuad));
  EXPECT_FALSE(isQuad(s));
  EXPECT_TRUE(isQuad(orphan));  // freeing the sprite leaves the quad
  EXPECT_FALSE(quadInfo(freedQuad, nullptr, nullptr, nullptr));
  zoomQuad(freedQuad, 4, 4);
  zoomQuad(0, 4, 4);
  freeQuad(0);
  freeQuad(freedQuad);
  EXPECT_TRUE(isQuad(q));

  ASSERT_EQ(beginQuads(), 1);
  for (Quad bad : {Quad{0}, freedQuad, orphan, Quad{s}}) drawQuad(bad, 0, 0, 255);
  endQuads();
  EXPECT_EQ(screenGrid(), Grid(8, std::string(8, '.')));
}

TEST_F(CoreTest, CreateQuadFault) {
  const Sprite s = coretest::spriteFromGrid({"a"});
  injectFault(Fault::CreateQuad, 1, 2);
  EXPECT_NE(createQuad(s), 0u);
  EXPECT_EQ(createQuad(s), 0u);
  EXPECT_EQ(createQuad(s), 0u);
  EXPECT_NE(createQuad(s), 0u);
  EXPECT_EQ(liveQuadCount(), 2);
}

TEST_F(CoreTest, QuadsDrawOnlyInsideABegunScene) {
  const Quad q = quadOf({"a"});
  drawQuad(q, 0, 0, 255);  // before any scene
  ASSERT_EQ(beginQuads(), 1);
  endQuads();
  drawQuad(q, 1, 0, 255);  // after the scene ended
  endQuads();              // ending twice is harmless
  EXPECT_EQ(screenGrid(0, 0, 3, 1), Grid{"..."});

  // A scene that cannot begin swallows the quads up to its endQuads.
  injectFault(Fault::BeginScene, 0, 1);
  EXPECT_EQ(beginQuads(), 0);
  drawQuad(q, 0, 0, 255);
  endQuads();
  EXPECT_EQ(screenGrid(0, 0, 3, 1), Grid{"..."});
  drawInScene(q, 2, 0);
  EXPECT_EQ(screenGrid(0, 0, 3, 1), Grid{"..a"});
}

TEST_F(CoreTest, NoScreenNoScene) {
  const Quad q = quadOf({"a"});
  closeScreen();
  EXPECT_EQ(beginQuads(), 0);
  drawQuad(q, 0, 0, 255);
  clearScreen(kMagenta);
  EXPECT_EQ(beginFxBuffer(), 0);
  endFxBuffer();
  flipScreen(1);
  EXPECT_EQ(screenPixels(nullptr, nullptr), nullptr);
  EXPECT_EQ(headless::frameCount(), 0u);
}

TEST_F(CoreTest, ClearFillsTheWholeCurrentTarget) {
  clearScreen(letterColour('q'));
  EXPECT_EQ(screenGrid(), Grid(8, std::string(8, 'q')));

  // Through the effects buffer the clear reaches the back buffer only at
  // endFxBuffer.
  ASSERT_EQ(beginFxBuffer(), 1);
  clearScreen(letterColour('r'));
  EXPECT_EQ(screenAt(7, 7), letterPixel('q'));
  endFxBuffer();
  EXPECT_EQ(screenGrid(), Grid(8, std::string(8, 'r')));

  // endFxBuffer without a begun effects buffer copies nothing.
  clearScreen(letterColour('s'));
  endFxBuffer();
  EXPECT_EQ(screenGrid(), Grid(8, std::string(8, 's')));
}

TEST_F(CoreTest, QuadsAndGrabsWhileTheEffectsBufferIsTheTarget) {
  const Quad q = quadOf({"a"});
  clearScreen(letterColour('b'));
  ASSERT_EQ(beginFxBuffer(), 1);
  clearScreen(letterColour('c'));
  // Quads go to the back buffer, grabs come from the effects buffer.
  drawInScene(q, 0, 0);
  EXPECT_EQ(screenGrid(0, 0, 2, 1), Grid{"ab"});
  const Sprite grabbed = grabSprite(0, 0, 1, 1, 5);
  int w = 0, h = 0;
  EXPECT_EQ(spritePixels(grabbed, &w, &h)[0], letterPixel('c'));
  endFxBuffer();
  EXPECT_EQ(screenGrid(0, 0, 2, 1), Grid{"cc"});
}

TEST_F(CoreTest, FlipShowsTheBackBufferAndKeepsIt) {
  const Quad q = quadOf({"ab"});
  clearScreen(letterColour('z'));
  drawInScene(q, 6, 7);
  const Grid before = screenGrid();
  flipScreen(1);
  ASSERT_EQ(headless::frames().size(), 1u);
  const headless::Frame& f = headless::frames().back();
  ASSERT_EQ(f.width, 8);
  ASSERT_EQ(f.height, 8);
  EXPECT_EQ(coretest::gridOf(f.pixels.data(), 8, 8, 0, 0, 8, 8), before);
  EXPECT_EQ(screenGrid(), before);

  // A flip abandons an open effects buffer: clears go to the back buffer.
  ASSERT_EQ(beginFxBuffer(), 1);
  flipScreen(1);
  clearScreen(letterColour('y'));
  EXPECT_EQ(screenAt(0, 0), letterPixel('y'));
}

TEST_F(CoreTest, OpeningTheScreen) {
  // Refused sizes and windows leave the open screen as it was.
  clearScreen(letterColour('k'));
  const int bad[][2] = {{0, 4}, {4, 0}, {-1, 4}, {16385, 1}, {1, 16385}, {INT_MAX, INT_MAX}};
  for (const auto& size : bad)
    EXPECT_EQ(openScreenInWindow(windowHandle(window_), 0, 0, size[0], size[1], 0, 0, 0), 0)
        << size[0] << " x " << size[1];
  EXPECT_EQ(openScreenInWindow(0, 0, 0, 4, 4, 0, 0, 0), 0);
  injectFault(Fault::OpenScreen, 0, 1);
  EXPECT_EQ(openScreenInWindow(windowHandle(window_), 0, 0, 4, 4, 0, 0, 0), 0);
  EXPECT_EQ(screenGrid(), Grid(8, std::string(8, 'k')));

  // A second open replaces the buffer with a black one of the new size.
  EXPECT_NE(openScreenInWindow(windowHandle(window_), 0, 0, 5, 3, 0, 0, 0), 0);
  int w = 0, h = 0;
  ASSERT_NE(screenPixels(&w, &h), nullptr);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(screenGrid(), Grid(3, std::string(5, '.')));
}

TEST_F(CoreTest, CloseScreenFreesSpritesButNotQuads) {
  const Sprite s = coretest::spriteFromGrid({"a"});
  const Quad q = createQuad(s);
  closeScreen();
  EXPECT_FALSE(isSprite(s));
  EXPECT_EQ(liveSpriteCount(), 0);
  EXPECT_TRUE(isQuad(q));
  EXPECT_EQ(liveQuadCount(), 1);
  EXPECT_EQ(screenPixels(nullptr, nullptr), nullptr);
  freeAllQuads();
  EXPECT_FALSE(isQuad(q));
  EXPECT_EQ(liveQuadCount(), 0);
  closeScreen();  // a second close finds nothing to do
}

TEST_F(CoreTest, InitQuadSystemFault) {
  EXPECT_EQ(initQuadSystem(), 1);
  injectFault(Fault::InitQuadSystem);
  EXPECT_EQ(initQuadSystem(), 0);
  clearFaults();
  EXPECT_EQ(initQuadSystem(), 1);
}

}  // namespace
