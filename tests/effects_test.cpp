// The stereo effects, half-frame by half-frame, against a small model of
// the drawing rules: strips keyed on magenta, the raster on magenta, the
// picture on black, later draws covering earlier ones.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "app/shell.h"
#include "app_support.h"
#include "platform/diagnostics.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "platform/timing.h"
#include "render/effects.h"

using namespace s3d;

using testsupport::ProgramTest;

namespace {

constexpr Pixel kMagentaPixel = 0xFF00FF;
constexpr int kPicW = 24, kPicH = 6;

// Picture: pattern with a magenta pixel and black pixels in it.
Pixel picture(int x, int y) {
  if (x == 5 && y == 2) return kMagentaPixel;
  if (x == 8 || (x == 11 && y < 3)) return 0;
  return testsupport::distinctPixel(x, y);
}
// Raster, already one pixel wide and as tall as the picture: row 1 transparent.
Pixel raster(int y) {
  return y == 1 ? kMagentaPixel : 0x00A000u + static_cast<Pixel>(y);
}

// The model back buffer: only the columns the window shows matter, plus
// room on the right for copies that land past them.
struct Model {
  static constexpr int kW = kPicW + 8;
  std::vector<Pixel> px = std::vector<Pixel>(kW * kPicH, 0);
  Pixel& at(int x, int y) { return px[y * kW + x]; }
  void set(std::int64_t x, int y, Pixel p, Pixel key) {
    if (x >= 0 && x < kW && p != key) at(static_cast<int>(x), y) = p;
  }
  void strip(std::int64_t x, int column) {
    // Strips hold the presented frame: the picture, black past its width.
    for (int y = 0; y < kPicH; ++y) set(x, y, column < kPicW ? picture(column, y) : 0, kMagentaPixel);
  }
  void rasterCopy(std::int64_t x) {
    for (int y = 0; y < kPicH; ++y) set(x, y, raster(y), kMagentaPixel);
  }
  void wholePicture() {
    for (int y = 0; y < kPicH; ++y)
      for (int x = 0; x < kPicW; ++x) set(x, y, picture(x, y), 0);
  }
  void clear() { std::fill(px.begin(), px.end(), 0); }
};

void expectFrame(const headless::Frame& f, Model& m, const char* what) {
  ASSERT_EQ(f.width, kPicW) << what;
  ASSERT_EQ(f.height, kPicH) << what;
  for (int y = 0; y < kPicH; ++y)
    for (int x = 0; x < kPicW; ++x) ASSERT_EQ(f.at(x, y), m.at(x, y)) << what << " at " << x << "," << y;
}

class EffectTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    writeDemo(kPicW, kPicH, picture);
    writeRaster(1, kPicH, [](int, int y) { return raster(y); });
  }
  // Runs start-up, `prepare`, the menu command and `calls` calls of the
  // effect; then hands the frames of those calls (two per call) to `check`.
  void run(int menuId, int calls, const std::function<void()>& prepare,
           const std::function<void(const std::vector<headless::Frame>&)>& check) {
    headless::queueAction(prepare);
    headless::queueMenu(menuId);
    for (int i = 1; i < calls; ++i) headless::queueEvent(0);
    headless::queueAction([&, calls] {
      const auto& all = headless::frames();
      ASSERT_GE(all.size(), static_cast<std::size_t>(2 * calls + 1));
      check(std::vector<headless::Frame>(all.end() - 2 * calls, all.end()));
    });
    headless::queueClose();
    EXPECT_EQ(runProgram(), 0);
  }
  Model presented() {
    Model m;
    for (int y = 0; y < kPicH; ++y)
      for (int x = 0; x < kPicW; ++x) m.at(x, y) = picture(x, y);
    return m;
  }
};

TEST_F(EffectTest, OnePixVScanStartsEachHalfFrameFromBlack) {
  run(MenuOnePixVScan, 2, [] {}, [&](const std::vector<headless::Frame>& f) {
    Model even, odd;
    for (int x = 0; x <= kPicW; x += 2) even.strip(x, x), even.rasterCopy(x + 1);
    for (int x = 1; x <= kPicW; x += 2) odd.strip(x, x), odd.rasterCopy(x - 1);
    expectFrame(f[0], even, "even");
    expectFrame(f[1], odd, "odd");
    expectFrame(f[2], even, "even again");
    expectFrame(f[3], odd, "odd again");
  });
}

TEST_F(EffectTest, DynamicVScanShiftsEachParityItsOwnWay) {
  run(MenuDynamicVScan, 2,
      [] {
        app.shiftA = 2;
        app.shiftB = -3;
      },
      [&](const std::vector<headless::Frame>& f) {
        Model m = presented();
        for (int call = 0; call < 2; ++call) {
          for (int x = 0; x <= kPicW; x += 2) m.strip(x + 3, x), m.rasterCopy(x + 3 + 3);
          expectFrame(f[2 * call], m, "even");
          for (int x = 1; x <= kPicW; x += 2) m.strip(x + 2, x), m.rasterCopy(x + 1 + 2);
          expectFrame(f[2 * call + 1], m, "odd");
        }
      });
}

TEST_F(EffectTest, VScanLineStartsFromBlackAndKeepsRasterUnderBlackTexels) {
  run(MenuVScanLine, 2, [] { app.shiftA = 1; }, [&](const std::vector<headless::Frame>& f) {
    Model m;  // the menu command leaves the back buffer black
    for (int call = 0; call < 2; ++call) {
      m.wholePicture();
      for (int x = 0; x <= kPicW; x += 2) m.rasterCopy(x - 1);
      expectFrame(f[2 * call], m, "even");
      m.wholePicture();
      for (int x = 1; x <= kPicW; x += 2) m.rasterCopy(x + 1);
      expectFrame(f[2 * call + 1], m, "odd");
    }
    // Column 8 is black in the picture: the raster copies stay visible there.
    EXPECT_EQ(f[1].at(8, 0), raster(0));
  });
}

TEST_F(EffectTest, AquaConturMovesEachStripByItsRandomNumberAndSkipsMissingStrips) {
  headless::queueMenu(MenuAquaContur);
  headless::queueAction([] {
    // A missing strip takes no random number.
    freeQuad(app.columnQuads[6]);
    app.columnQuads[6] = 0;
    seedRandom(7);
  });
  headless::queueAction([&] {
    const auto& all = headless::frames();
    Model m;
    const headless::Frame& before = all[all.size() - 3];  // the previous call's odd half-frame
    for (int y = 0; y < kPicH; ++y)
      for (int x = 0; x < kPicW; ++x) m.at(x, y) = before.at(x, y);
    seedRandom(7);
    for (int x = 0; x <= kPicW; x += 2)
      if (x != 6) m.strip(x + randomInt(1), x);
    expectFrame(all[all.size() - 2], m, "even");
    for (int x = 1; x <= kPicW; x += 2) m.strip(x - randomInt(1), x);
    expectFrame(all[all.size() - 1], m, "odd");
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(EffectTest, MissingStripLeavesOutItsRasterCopyToo) {
  headless::queueMenu(MenuOnePixVScan);
  headless::queueAction([] {
    freeQuad(app.columnQuads[4]);
    app.columnQuads[4] = 0;
  });
  headless::queueAction([] {
    const headless::Frame& even = headless::frames()[headless::frames().size() - 2];
    for (int y = 0; y < kPicH; ++y) {
      EXPECT_EQ(even.at(4, y), 0u);
      EXPECT_EQ(even.at(5, y), 0u);
      EXPECT_EQ(even.at(3, y), y == 1 ? 0u : raster(y));
    }
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(EffectTest, ExtremeShiftsClipInsteadOfWrapping) {
  const std::int32_t shifts[][2] = {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
  for (const auto& s : shifts) {
    SCOPED_TRACE(s[0]);
    headless::reset();
    run(MenuDynamicVScan, 1,
        [&] {
          app.shiftA = s[0];
          app.shiftB = s[1];
        },
        [&](const std::vector<headless::Frame>& f) {
          Model m = presented();
          expectFrame(f[0], m, "even");
          expectFrame(f[1], m, "odd");
        });
  }
}

TEST_F(EffectTest, NoS3DAndUnknownModesDrawNothing) {
  headless::queueMenu(MenuNoS3D);
  headless::queueAction([] {
    const std::uint64_t before = headless::frameCount();
    for (int mode : {0, 1, 3, 4, 5, 8, 12, -1, 127, -128}) renderEffect(static_cast<EffectMode>(mode));
    EXPECT_EQ(headless::frameCount(), before);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

// The column bound is viewWidth rounded halves-to-even, both passes inclusive.
TEST_F(ProgramTest, ColumnBoundRoundsHalvesToEven) {
  writeDemo(700, 4);
  struct Case {
    float viewWidth;
    int lastEven, lastOdd;
  } cases[] = {{640.5f, 640, 639}, {641.5f, 642, 641}, {650.0f, 650, 649}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewWidth);
    headless::reset();
    headless::queueMenu(MenuOnePixVScan);
    headless::queueAction([&] { app.viewWidth = c.viewWidth; });
    headless::queueAction([&] {
      const auto& all = headless::frames();
      const headless::Frame& even = all[all.size() - 2];
      const headless::Frame& odd = all[all.size() - 1];
      EXPECT_NE(even.at(c.lastEven, 0), 0u);
      EXPECT_EQ(even.at(c.lastEven + 2, 0), 0u);
      EXPECT_NE(odd.at(c.lastOdd, 0), 0u);
      EXPECT_EQ(odd.at(c.lastOdd + 2, 0), 0u);
    });
    headless::queueClose();
    EXPECT_EQ(runProgram(), 0);
  }
}

}  // namespace
