// The program's start-up, first picture, column strips and shutdown, run
// end to end on the scripted window system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/release.h"
#include "app/shell.h"
#include "app_support.h"
#include "picture/source_picture.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"
#include "platform/types.h"

#include "platform/core/installed_data.h"
#include "platform/core/sprite_objects.h"

using namespace s3d;

using testsupport::ProgramTest;
using testsupport::distinctPixel;

namespace {

constexpr Pixel kBlackPixel = 0;
constexpr Pixel kMagentaPixel = 0xFF00FF;

// Nearest-texel sampling of a picture `src` pixels long drawn over `dst`.
int texel(int p, int src, int dst) {
  return static_cast<int>((2LL * p + 1) * src / (2LL * dst));
}

void expectNoObjectsLeft() {
  EXPECT_EQ(liveSpriteCount(), 0);
  EXPECT_EQ(liveQuadCount(), 0);
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_EQ(liveFileCount(), 0);
}

struct FitCase {
  int width, height;     // the picture file
  float fitW, fitH;      // pictureWidth/Height after fitting
  int quadW, quadH;      // nearest() of the fitted size
  int stripsW, stripsH;  // ceil() of the fitted size
};

class FitTest : public ProgramTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, PresentsFittedPictureAndSlicesIt) {
  const FitCase c = GetParam();
  writeDemo(c.width, c.height);
  writeRaster(1, 8, distinctPixel);
  headless::queueAction([&] {
    EXPECT_EQ(app.pictureWidth, c.fitW);
    EXPECT_EQ(app.pictureHeight, c.fitH);
    EXPECT_EQ(app.viewWidth, c.fitW);
    ASSERT_EQ(app.columnSprites.size(), static_cast<std::size_t>(c.stripsW) + 1);
    ASSERT_EQ(app.columnQuads.size(), app.columnSprites.size());

    const headless::WindowState w = headless::mainWindowState();
    EXPECT_EQ(w.width, c.stripsW);
    EXPECT_EQ(w.height, c.stripsH);
    EXPECT_EQ(w.title, "S3D - XXXDEMO.png - " + std::to_string(c.stripsW) + " x " + std::to_string(c.stripsH));

    // The presented frame: the picture at its fitted size, top-left, on black.
    ASSERT_GE(headless::frames().size(), 1u);
    const headless::Frame& f = headless::frames().front();
    EXPECT_EQ(f.width, c.quadW);
    EXPECT_EQ(f.height, c.quadH);
    for (int y = 0; y < f.height; y += 7)
      for (int x = 0; x < f.width; x += 5) {
        const Pixel want = (x < 1280 && y < 1024)
                               ? distinctPixel(texel(x, c.width, c.quadW), texel(y, c.height, c.quadH))
                               : kBlackPixel;
        ASSERT_EQ(f.at(x, y), want) << x << "," << y;
      }

    // Every strip holds its column of that frame; strips past the picture are black.
    for (int x = 0; x <= c.stripsW; x += 13) {
      int sw = 0, sh = 0;
      const Pixel* s = spritePixels(app.columnSprites[x], &sw, &sh);
      ASSERT_NE(s, nullptr) << x;
      ASSERT_EQ(sw, 1);
      ASSERT_EQ(sh, c.stripsH);
      EXPECT_EQ(spriteColourKey(app.columnSprites[x]), kMagenta);
      for (int y = 0; y < sh; y += 11) {
        // The frame is black wherever the back buffer has no pixel.
        const Pixel want = x < f.width && y < f.height ? f.at(x, y) : kBlackPixel;
        ASSERT_EQ(s[y], want) << x << "," << y;
      }
    }
    const Sprite last = app.columnSprites[c.stripsW];
    int sw = 0, sh = 0;
    const Pixel* s = spritePixels(last, &sw, &sh);
    for (int y = 0; y < sh; ++y) ASSERT_EQ(s[y], kBlackPixel);

    // Loaded again, as choosing an effect does: the raster copy is drawn one
    // column wide and as tall as the fitted picture, not the file.
    loadSourcePicture(demoPath());
    const QuadObject* raster = quadTable().get(app.rasterQuad);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, 1);
    EXPECT_EQ(raster->height, c.quadH);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  expectNoObjectsLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, FitTest,
    ::testing::Values(FitCase{800, 600, 800.0f, 600.0f, 800, 600, 800, 600},
                      FitCase{801, 100, 801 * 0.7f, 100 * 0.7f, 561, 70, 561, 70},
                      FitCase{100, 601, 100 * 0.7f, 601 * 0.7f, 70, 421, 70, 421},
                      FitCase{1024, 768, 716.79998779f, 537.59997559f, 717, 538, 717, 538},
                      FitCase{1015, 100, 710.5f, 70.0f, 710, 70, 711, 70},
                      FitCase{1005, 300, 703.5f, 210.0f, 704, 210, 704, 210},
                      FitCase{1003, 700, 1003 * 0.7f, 490.0f, 702, 490, 703, 490},
                      // The largest picture one shrink fits into the back buffer.
                      FitCase{1828, 1462, 1828 * 0.7f, 1462 * 0.7f, 1280, 1023, 1280, 1024},
                      // Larger ones are fitted whole into it, aspect kept.
                      FitCase{1000, 1463, 699.93164062f, 1024.0f, 700, 1024, 700, 1024},
                      FitCase{2000, 1500, 1280.0f, 960.0f, 1280, 960, 1280, 960},
                      FitCase{4000, 3000, 1280.0f, 960.0f, 1280, 960, 1280, 960},
                      FitCase{8000, 1000, 1280.0f, 160.0f, 1280, 160, 1280, 160}),
    [](const ::testing::TestParamInfo<FitCase>& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// The window never outgrows the desktop's work area: where that leaves less
// room than the back buffer (the desktop less the menu bar here), a picture
// is fitted whole into the room, aspect kept, even one no shrink was meant
// for; where the room is larger, the back buffer bounds it as before.
TEST_F(ProgramTest, PicturesFitWholeIntoTheRoomTheDesktopLeaves) {
  const struct {
    int desktopWidth, desktopHeight, width, height;
    int quadW, quadH;      // the picture drawn, nearest() of the fitted size
    int windowW, windowH;  // the window as the strips have it, ceil() of that
  } cases[] = {
      {1920, 1080, 1800, 1400, 1260, 980, 1260, 980},  // one shrink fits the 1920 x 1060 room
      {1920, 1080, 4000, 3000, 1280, 960, 1280, 960},  // the back buffer is the smaller
      {1366, 768, 1800, 1400, 962, 748, 962, 748},     // the 1366 x 748 room is the smaller
      {640, 480, 800, 600, 613, 460, 614, 460},        // never shrunk, but the room is smaller
      {640, 480, 600, 400, 600, 400, 600, 400},        // fits as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " on " << c.desktopWidth << " x "
                                    << c.desktopHeight);
    headless::Config config;
    config.maxFrames = 4;
    config.desktopWidth = c.desktopWidth;
    config.desktopHeight = c.desktopHeight;
    config.menuBarHeight = 20;
    headless::reset(config);
    writeDemo(c.width, c.height);
    headless::queueAction([&] {
      EXPECT_EQ(headless::mainWindowState().width, c.windowW) << app.pictureWidth << " x " << app.pictureHeight;
      EXPECT_EQ(headless::mainWindowState().height, c.windowH);
      int quadW = 0, quadH = 0;
      Sprite sprite = 0;
      ASSERT_TRUE(quadInfo(app.pictureQuad, &quadW, &quadH, &sprite));
      EXPECT_EQ(quadW, c.quadW);
      EXPECT_EQ(quadH, c.quadH);
      // The whole picture is there, corner to corner.
      const headless::Frame& f = headless::frames().front();
      for (const int x : {0, c.quadW - 1})
        for (const int y : {0, c.quadH - 1})
          EXPECT_EQ(f.at(x, y), distinctPixel(texel(x, c.width, c.quadW), texel(y, c.height, c.quadH))) << x << "," << y;
    });
    headless::queueClose();
    EXPECT_EQ(runProgram(), 0);
  }
}

TEST_F(ProgramTest, MagentaIsTransparentAndBlackOpaqueInStrips) {
  // Column 0 magenta, column 1 black, the rest the pattern.
  writeDemo(40, 30, [](int x, int y) { return x == 0 ? kMagentaPixel : x == 1 ? kBlackPixel : distinctPixel(x, y); });
  headless::queueAction([] {
    EXPECT_EQ(spriteColourKey(app.columnSprites[0]), kMagenta);
    int w = 0, h = 0;
    EXPECT_EQ(spritePixels(app.columnSprites[0], &w, &h)[5], kMagentaPixel);
    EXPECT_EQ(spritePixels(app.columnSprites[1], &w, &h)[5], kBlackPixel);
    // Quads exist for both, drawn at their own size.
    int qw = 0, qh = 0;
    Sprite s = 0;
    ASSERT_TRUE(quadInfo(app.columnQuads[1], &qw, &qh, &s));
    EXPECT_EQ(qw, 1);
    EXPECT_EQ(qh, 30);
    EXPECT_EQ(s, app.columnSprites[1]);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(ProgramTest, StripsHoldWhatTheBackBufferShowsOfLargePictures) {
  // Columns from 1280 on and rows from 1024 on lie outside the back buffer:
  // black there, the presented frame everywhere else.
  struct Case {
    int width, height, stripsW, stripsH;
  } cases[] = {{1828, 1000, 1280, 700}, {1829, 900, 1280, 630}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    headless::reset();
    writeDemo(c.width, c.height);
    headless::queueAction([&] {
      ASSERT_EQ(app.columnSprites.size(), static_cast<std::size_t>(c.stripsW) + 1);
      const headless::Frame& f = headless::frames().back();
      for (int x = 0; x <= c.stripsW; ++x) {
        ASSERT_TRUE(isSprite(app.columnSprites[x])) << x;
        ASSERT_NE(app.columnQuads[x], 0u) << x;
        int w = 0, h = 0;
        const Pixel* s = spritePixels(app.columnSprites[x], &w, &h);
        ASSERT_EQ(h, c.stripsH);
        for (int y = 0; y < h; ++y) {
          const bool shown = x < 1280 && y < 1024 && x < f.width && y < f.height;
          ASSERT_EQ(s[y], shown ? f.at(x, y) : kBlackPixel) << x << "," << y;
          if (shown && x < c.stripsW - 1 && y < c.stripsH - 1) {
            ASSERT_NE(s[y], kBlackPixel) << x << "," << y;
          }
        }
      }
    });
    headless::queueClose();
    EXPECT_EQ(runProgram(), 0);
  }
}

TEST_F(ProgramTest, UnloadableDemonstrationPictureFallsBackToHalfTheDesktop) {
  // Each with the reason the box adds below its own lines.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"missing", [](const std::string&) {}, "no such file"},
      {"text file", [](const std::string& p) { std::ofstream(p) << "not a picture\n"; },
       "not a BMP, JPEG, TIFF or PNG picture"},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a file"},
      {"over the size limit",
       [](const std::string& p) { testsupport::writeBmp(p, 16385, 1, testsupport::distinctPixel); },
       "picture too large (or empty): 16385 x 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::reset();
    std::filesystem::remove_all(path("TESTGFX/XXXDEMO.png"));
    c.make(path("TESTGFX/XXXDEMO.png"));
    headless::queueAction([&c] {
      const auto& m = headless::messages();
      ASSERT_EQ(m.size(), 2u);
      EXPECT_EQ(m[0].title, "S3D: Info");
      EXPECT_EQ(m[0].text, "Can not find:\n" + demonstrationPicturePath() + "\nProgram will continue\nReason: " +
                               c.reason);
      EXPECT_EQ(m[1].text, "Can not create gfx");
      EXPECT_EQ(app.pictureWidth, 960.0f);
      EXPECT_EQ(app.pictureHeight, 540.0f);
      EXPECT_EQ(app.columnSprites.size(), 961u);
      const headless::WindowState w = headless::mainWindowState();
      EXPECT_EQ(w.width, 960);
      EXPECT_EQ(w.height, 540);
      EXPECT_EQ(w.title, "S3D - no picture - 960 x 540");
      const headless::Frame& f = headless::frames().front();
      for (Pixel p : f.pixels) ASSERT_EQ(p, kBlackPixel);
    });
    headless::queueClose();
    EXPECT_EQ(runProgram(), 0);
    std::remove(path("TESTGFX/XXXDEMO.png").c_str());
  }
}

TEST_F(ProgramTest, DemonstrationPathDoublesTheSeparator) {
  const std::string sep(1, kPathSeparator);
  const std::string cwd = std::filesystem::current_path().string() + sep;
  EXPECT_EQ(demonstrationPicturePath(), cwd + sep + "TESTGFX" + sep + "XXXDEMO.png");
  EXPECT_EQ(rasterPicturePath(), cwd + sep + "TESTGFX" + sep + "raster.png");
}

// Started in a folder without TESTGFX (the installed program typed in a
// terminal anywhere), the two pictures come from the installed copy, and
// sys.ini is still the current folder's. Where the folder has TESTGFX,
// that is taken, as always.
TEST_F(ProgramTest, PicturesComeFromTheInstalledCopyWhereTheFolderHasNoTestgfx) {
  const std::string sep(1, kPathSeparator);
  const std::string cwd = std::filesystem::current_path().string() + sep;
  const std::filesystem::path installed = dir_ / "installed";
  std::filesystem::create_directories(installed / "TESTGFX");
  using testsupport::distinctPixel;
  ASSERT_TRUE(testsupport::writeBmp((installed / "TESTGFX" / "XXXDEMO.png").string(), 24, 12, distinctPixel));
  ASSERT_TRUE(testsupport::writeBmp((installed / "TESTGFX" / "raster.png").string(), 1, 12, distinctPixel));
  std::ofstream("sys.ini", std::ios::binary) << "3\r\n-4\r\n";
  overrideInstalledDataFolder(installed.string() + sep);
  const struct {
    const char* name;
    bool testgfxHere;
    std::string demo;
    int width;
  } cases[] = {
      {"no TESTGFX here", false, installed.string() + sep + "TESTGFX" + sep + "XXXDEMO.png", 24},
      {"TESTGFX here", true, cwd + sep + "TESTGFX" + sep + "XXXDEMO.png", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headless::reset();
    std::filesystem::remove_all(path("TESTGFX"));
    if (c.testgfxHere) {
      std::filesystem::create_directory(path("TESTGFX"));
      writeDemo(20, 10);
    }
    headless::queueAction([&] {
      EXPECT_TRUE(headless::messages().empty()) << headless::messages().front().text;
      EXPECT_EQ(app.picturePath, c.demo);
      EXPECT_EQ(headless::mainWindowState().title,
                "S3D - XXXDEMO.png - " + std::to_string(c.width) + " x " + (c.testgfxHere ? "10" : "12"));
      // The raster picture is only there in the installed copy.
      EXPECT_EQ(app.rasterSprite != 0, !c.testgfxHere);
      EXPECT_EQ(app.shiftA, 3);
      EXPECT_EQ(app.shiftB, -4);
    });
    headless::queueClose();
    EXPECT_EQ(runProgram(), 0);
  }
  // Without an installed copy either, the folder's own path is named.
  overrideInstalledDataFolder((dir_ / "nowhere").string() + sep);
  std::filesystem::remove_all(path("TESTGFX"));
  EXPECT_EQ(demonstrationPicturePath(), cwd + sep + "TESTGFX" + sep + "XXXDEMO.png");
  overrideInstalledDataFolder("");
}

TEST_F(ProgramTest, WindowAndMenuAreBuiltAsListed) {
  writeDemo(64, 48);
  headless::queueAction([] {
    const headless::WindowState w = headless::mainWindowState();
    ASSERT_TRUE(w.hasMenu);
    ASSERT_EQ(w.menus.size(), 2u);
    EXPECT_EQ(w.menus[0].title, "Project");
    EXPECT_EQ(w.menus[0].items, (std::vector<std::pair<int, std::string>>{{1, "Load Source Pic"},
                                                                         {10, "Save System Status"}}));
    EXPECT_EQ(w.menus[1].title, "PictureEffect");
    EXPECT_EQ(w.menus[1].items, (std::vector<std::pair<int, std::string>>{{3, "No S3D"},
                                                                         {2, "S3D Aqua-Contur"},
                                                                         {7, "S3D Dynamic VSCAN (use +/-)"},
                                                                         {6, "S3D 1 PIX VScan"},
                                                                         {11, "S3D VScanLine (use +/-)"}}));
    ASSERT_EQ(w.shortcuts.size(), 2u);
    EXPECT_EQ(w.shortcuts[0].virtualKey, 107);
    EXPECT_EQ(w.shortcuts[0].menuId, 9);
    EXPECT_EQ(w.shortcuts[1].virtualKey, 109);
    EXPECT_EQ(w.shortcuts[1].menuId, 8);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(app.effectMode, None);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  expectNoObjectsLeft();
}

TEST_F(ProgramTest, MenuFailureIsReportedAndStartUpGoesOn) {
  writeDemo(64, 48);
  injectFault(Fault::CreateMenu);
  headless::queueAction([] {
    ASSERT_GE(headless::messages().size(), 1u);
    EXPECT_EQ(headless::messages()[0].text, "Can not create menu\nwill show demo pic");
    const headless::WindowState w = headless::mainWindowState();
    EXPECT_FALSE(w.hasMenu);
    EXPECT_TRUE(w.menus.empty());
    EXPECT_EQ(w.shortcuts.size(), 2u);
  });
  headless::queueMenu(MenuShiftUp);
  headless::queueAction([] { EXPECT_EQ(app.shiftA, 1); });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(ProgramTest, CloseEventEndsTheLoopAfterOneMoreHandlerCall) {
  writeDemo(64, 48);
  headless::queueEvent(12345);  // some other window event: ignored
  headless::queueEvent(0);
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  EXPECT_FALSE(headless::mainWindowState().open);
  EXPECT_EQ(headless::frameCount(), 1u);  // only the presented picture
  expectNoObjectsLeft();
}

// What is alive as each logged step of a shutdown begins: windows, quads,
// sprites, files ('+' some, '0' none) and whether a screen is open.
std::string aliveAt(const std::string& call) {
  auto some = [](int n) { return n > 0 ? "+" : "0"; };
  int w = 0, h = 0;
  const bool screen = screenPixels(&w, &h) != nullptr;
  return call + " W" + some(liveWindowCount()) + " Q" + some(liveQuadCount()) + " S" + some(liveSpriteCount()) +
         " F" + some(liveFileCount()) + (screen ? " screen" : " -");
}

// releaseAll frees by kind in a fixed order: windows, quads, the mouse,
// the screen with every sprite, the keyboard, files, the platform's memory,
// the desktop library. Each step is seen as the next logged call begins;
// these follow closeAllWindows.
const std::vector<std::string> kReleaseAllSteps = {
    "releaseMouse W0 Q0 S+ F+ screen",     "backendDetachScreen W0 Q0 S0 F+ -",
    "releaseKeyboard W0 Q0 S0 F+ -",       "releasePlatformMemory W0 Q0 S0 F0 -",
    "releaseDesktopLibrary W0 Q0 S0 F0 -",
};

TEST_F(ProgramTest, NormalCloseFreesEverythingByKindInOrder) {
  writeDemo(64, 48);
  writeRaster(1, 48, distinctPixel);
  static std::vector<std::string> steps;
  steps.clear();
  headless::queueAction([this] {
    // Something of every kind is alive when the close comes.
    ASSERT_NE(openFileForReading(path("TESTGFX/raster.png")), 0u);
    headless::setCallObserver([](const std::string& call) { steps.push_back(aliveAt(call)); });
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  // The main window goes first, on its own.
  std::vector<std::string> want = {"closeWindow W+ Q+ S+ F+ screen", "closeAllWindows W0 Q+ S+ F+ screen"};
  want.insert(want.end(), kReleaseAllSteps.begin(), kReleaseAllSteps.end());
  EXPECT_EQ(steps, want);
}

TEST_F(ProgramTest, FatalErrorShowsItsBoxThenFreesByKindInOrderThenEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  writeDemo(64, 48);
  writeRaster(1, 48, distinctPixel);
  EXPECT_EXIT(
      {
        static std::vector<std::string> steps;
        static std::filesystem::path scratch;
        scratch = dir_;
        headless::queueAction([this] {
          ASSERT_NE(openFileForReading(path("TESTGFX/raster.png")), 0u);
          headless::setCallObserver([](const std::string& call) { steps.push_back(aliveAt(call)); });
          headless::setExitHook([](int code) {
            std::vector<std::string> want = {"messageBox W+ Q+ S+ F+ screen",
                                             "closeAllWindows W+ Q+ S+ F+ screen"};
            want.insert(want.end(), kReleaseAllSteps.begin(), kReleaseAllSteps.end());
            want.push_back("platformEndProcess W0 Q0 S0 F0 -");
            for (const std::string& s : steps) std::fprintf(stderr, "%s\n", s.c_str());
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);  // the child never reaches TearDown
            std::_Exit(steps == want ? code : 97);
          });
          fatalError("stop");
        });
        runProgram();
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(1), "");
}

// Each start-up failure shows its message and ends through fatalError with
// exit code 1 and nothing left alive.
struct FatalCase {
  Fault fault;
  const char* message;
};

class FatalTest : public ProgramTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalTest, EndsWithMessageAndExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  writeDemo(64, 48);
  const FatalCase c = GetParam();
  EXPECT_EXIT(
      {
        headless::Config config;
        config.echoMessages = true;
        headless::reset(config);
        injectFault(c.fault);
        // The child never reaches TearDown: it removes its own scratch folder.
        static std::filesystem::path scratch;
        scratch = dir_;
        headless::setExitHook([](int code) {
          const bool clean = liveSpriteCount() == 0 && liveQuadCount() == 0 && liveWindowCount() == 0 &&
                             liveFileCount() == 0 && headless::messages().size() == 1;
          std::error_code ignored;
          std::filesystem::remove_all(scratch, ignored);
          std::_Exit(clean ? code : 99);
        });
        runProgram();
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(1), c.message);
}

INSTANTIATE_TEST_SUITE_P(StartUp, FatalTest,
                         ::testing::Values(FatalCase{Fault::InitQuadSystem, "Can not init 3DGFXSYSTEM"},
                                           FatalCase{Fault::InitMouse, "Can not init Mouse!"},
                                           FatalCase{Fault::OpenWindow, "Can not open source window"},
                                           FatalCase{Fault::OpenScreen, "Can not open source screen"}),
                         [](const ::testing::TestParamInfo<FatalCase>& info) {
                           switch (info.param.fault) {
                             case Fault::InitQuadSystem: return std::string("InitQuadSystem");
                             case Fault::InitMouse: return std::string("InitMouse");
                             case Fault::OpenWindow: return std::string("OpenWindow");
                             case Fault::OpenScreen: return std::string("OpenScreen");
                             default: return "Fault" + std::to_string(static_cast<int>(info.param.fault));
                           }
                         });

}  // namespace

namespace {

// Each iteration of the loop takes one script entry: a drawing effect polls,
// a mode that draws nothing waits at most one flip interval (16 ms) instead.
TEST_F(ProgramTest, LoopWaitsForEventsOnlyWhileNothingIsDrawn) {
  writeDemo(40, 30);
  headless::queueAction([] {});           // None: waits
  headless::queueMenu(MenuOnePixVScan);   // None: waits, then selects
  std::uint64_t frames = 0;
  headless::queueAction([&] { frames = headless::frameCount(); });  // draws: polls
  headless::queueMenu(MenuNoS3D);         // draws: polls, then selects
  headless::queueAction([&] {             // NoS3D: waits, then runs this
    EXPECT_EQ(headless::eventWaits().size(), 3u);
    EXPECT_EQ(headless::frameCount(), frames + 2 + 1);  // one call's two flips, NoS3D's presentation
  });
  headless::queueClose();                 // NoS3D: waits
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(headless::eventWaits(), std::vector<int>(4, 16));
}

}  // namespace
