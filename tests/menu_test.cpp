// The menu and keypad commands, driven through the real main loop.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/shell.h"
#include "app_support.h"
#include "platform/diagnostics.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"

using namespace s3d;

using testsupport::ProgramTest;

namespace {

// Replaces the whole of sys.ini in the current directory. The temporary stream closes at the end
// of the statement, so the file is complete before a run reads it, and binary mode keeps the line
// ends exactly as the test gives them.
void writeSettingsFile(const std::string& text) {
  std::ofstream(std::string("sys.ini"), std::ios::binary) << text;
}

// Gives -1 when quadInfo fails, which no expected width can equal, so a missing quad fails the
// comparison.
int quadWidth(Quad q) {
  int w = 0, h = 0;
  Sprite s = 0;
  return quadInfo(q, &w, &h, &s) ? w : -1;
}

// The steps are queued first and take effect in order inside runProgram. The file is rewritten at
// a new width before each effect, so the checks hold only if the effect reads it again.
TEST_F(ProgramTest, EveryEffectReloadsAndReslicesAndSetsItsMode) {
  writeDemo(100, 50);
  // MenuNoS3D stands at both ends of the list, so it is also checked when it follows another
  // effect.
  for (int id : {MenuNoS3D, MenuAquaContur, MenuDynamicVScan, MenuOnePixVScan, MenuVScanLine, MenuNoS3D}) {
    // The new width always differs from the last. After a picture 63 wide there are 64 strips, 64
    // % 7 is 1, and the next one is 61 wide.
    headless::queueAction([this] { writeDemo(60 + static_cast<int>(app.columnSprites.size() % 7), 40); });
    headless::queueMenu(id);
    // The id is captured by value because the action runs after this loop has ended.
    headless::queueAction([id] {
      EXPECT_EQ(app.effectMode, id);
      const int width = static_cast<int>(app.pictureWidth);
      EXPECT_EQ(app.columnSprites.size(), static_cast<std::size_t>(width) + 1);
      EXPECT_EQ(headless::mainWindowState().width, width);
    });
  }
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

// What the window tells: the running effect checked in its menu, and once
// the keypad has moved the shifts, the shifts after the title, kept through
// reloads and following sys.ini when a load reads it back.
TEST_F(ProgramTest, TheWindowSaysWhichEffectRunsAndTheShiftsOnceMoved) {
  writeDemo(100, 50);
  writeSettingsFile("3\r\n-4\r\n");
  // Both lambdas read the window afresh at each call, so every queued check sees the state at its
  // own point of the run. Menu 1 is the one that holds the effects.
  const auto checked = [] { return headless::mainWindowState().menus.at(1).checked; };
  const auto title = [] { return headless::mainWindowState().title; };
  headless::queueAction([&] {
    EXPECT_TRUE(checked().empty());
    EXPECT_EQ(title(), "S3D - XXXDEMO.png - 100 x 50") << "as it always was until a key moves the shifts";
  });
  headless::queueMenu(MenuOnePixVScan);
  headless::queueAction([&] { EXPECT_EQ(checked(), std::vector<int>{MenuOnePixVScan}); });
  headless::queueMenu(MenuShiftUp);
  // One key press adds 1 to both shifts: 3, -4 from sys.ini becomes 4, -3.
  headless::queueAction([&] { EXPECT_EQ(title(), "S3D - XXXDEMO.png - 100 x 50 - shifts 4, -3"); });
  headless::queueMenu(MenuVScanLine);
  headless::queueAction([&] {
    EXPECT_EQ(checked(), std::vector<int>{MenuVScanLine});
    EXPECT_EQ(title(), "S3D - XXXDEMO.png - 100 x 50 - shifts 4, -3");
  });
  ASSERT_TRUE(testsupport::writeBmp(path("other.bmp"), 30, 20, testsupport::distinctPixel));
  headless::queueRequesterAnswer(path("other.bmp"));
  headless::queueMenu(MenuLoadSourcePic);
  headless::queueAction([&] {
    // The load read sys.ini back, so the unsaved 4, -3 is gone, yet the title goes on showing the
    // shifts.
    EXPECT_EQ(title(), "S3D - other.bmp - 30 x 20 - shifts 3, -4");
    EXPECT_EQ(checked(), std::vector<int>{MenuVScanLine}) << "the effect still runs";
  });
  headless::queueMenu(MenuShiftDown);
  // Counted from the values the load read back: 3, -4 less 1 each.
  headless::queueAction([&] { EXPECT_EQ(title(), "S3D - other.bmp - 30 x 20 - shifts 2, -5"); });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(ProgramTest, RezoomComesBeforeSliceForEffectsAndAfterItForLoads) {
  writeDemo(100, 50);
  ASSERT_TRUE(testsupport::writeBmp(path("other.bmp"), 60, 40, testsupport::distinctPixel));
  // Runs once the 100 wide picture is already loaded, so the effect finds a file of another size
  // than the one last sliced.
  headless::queueAction([this] { writeDemo(60, 40); });
  headless::queueMenu(MenuNoS3D);
  headless::queueAction([] {
    // The quad took the previous slicing's size; strips and window the new one.
    EXPECT_EQ(quadWidth(app.pictureQuad), 100);
    // 100 is the width the quad was given and 60 that of the new slicing. The comparison is exact,
    // so the program has to get its ratio by the same float division.
    EXPECT_EQ(app.widthRatio, 100.0f / 60.0f);
    EXPECT_EQ(app.columnSprites.size(), 61u);
  });
  // Makes the demonstration file 100 wide again, so a load that read it in place of the chosen 60
  // wide file would show.
  headless::queueAction([this] { writeDemo(100, 50); });
  headless::queueRequesterAnswer(path("other.bmp"));
  headless::queueMenu(MenuLoadSourcePic);
  headless::queueAction([] {
    EXPECT_EQ(quadWidth(app.pictureQuad), 60);
    EXPECT_EQ(app.widthRatio, 1.0f);
    EXPECT_EQ(app.effectMode, NoS3D);  // a load keeps the effect
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(ProgramTest, LoadSourcePicAsksWithTheListedArguments) {
  writeDemo(64, 48);
  headless::queueMenu(MenuLoadSourcePic);
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  // The requester gets no answer and so is cancelled, but the call is still recorded and can be
  // read after the run has ended.
  ASSERT_EQ(headless::requesterCalls().size(), 1u);
  const headless::RequesterCall& call = headless::requesterCalls()[0];
  EXPECT_EQ(call.title, "LOAD SOURCE-PICTURE");
  EXPECT_EQ(call.defaultFile, demonstrationPicturePath());
  EXPECT_EQ(call.patterns,
            "IMAGEFILES (*)|*.*|(*.TIFF)|*.tiff|(*.JPG)|*.jpg|(*.JPEG)|*.jpeg|(*.png)|*.png|(*.BMP)|*.bmp");
  EXPECT_EQ(call.position, 0);
}

TEST_F(ProgramTest, CancelledRequesterReloadsNothingAndRestoresSavedShiftsOnlyIfSaved) {
  writeDemo(64, 48);
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    // Both rounds share one directory and one headless state, so each starts by clearing the
    // records and the settings file of the round before.
    headless::reset();
    std::remove("sys.ini");
    if (saved) writeSettingsFile("4\r\n-6\r\n");
    Sprite before = 0;
    std::uint64_t frames = 0;
    headless::queueMenu(MenuShiftUp);
    // Two presses give 2, 2 from 0, 0 without a file, and 6, -4 from 4, -6 with one. Only in the
    // second case does the cancelled load put the saved values back.
    headless::queueMenu(MenuShiftUp);
    headless::queueAction([&] {
      before = app.pictureSprite;
      frames = headless::frameCount();
    });
    headless::queueMenu(MenuLoadSourcePic);  // no answer scripted: cancelled
    headless::queueAction([&] {
      // The same sprite and an unchanged frame count show that nothing was reloaded and nothing
      // drawn.
      EXPECT_EQ(app.pictureSprite, before);
      EXPECT_EQ(headless::frameCount(), frames);
      EXPECT_EQ(app.picturePath, demonstrationPicturePath());
      EXPECT_EQ(app.shiftA, saved ? 4 : 2);
      EXPECT_EQ(app.shiftB, saved ? -6 : 2);
    });
    headless::queueClose();
    EXPECT_EQ(runProgram(), 0);
  }
}

TEST_F(ProgramTest, CameraPhotoShowsInTheEffectWhereTheBackBufferHoldsIt) {
  // 4000 x 3000, which one shrink would leave at 2800 x 2100, is fitted
  // whole into the back buffer at 1280 x 960, and each half-frame shows
  // the columns of its parity.
  writeDemo(64, 48);
  headless::queueRequesterAnswer(std::string(S3D_FIXTURE_DIR) + "/photos/jpeg_4000x3000.jpg");
  headless::queueMenu(MenuLoadSourcePic);
  headless::queueMenu(MenuOnePixVScan);
  headless::queueAction([&] {
    EXPECT_TRUE(headless::messages().empty());
    const auto& frames = headless::frames();
    // The last three frames are the whole picture and then its two halves. A failed ASSERT leaves
    // only this lambda, and the queued close still ends the run.
    ASSERT_GE(frames.size(), 3u);
    const headless::Frame& present = frames[frames.size() - 3];
    ASSERT_EQ(present.width, 1280);
    ASSERT_EQ(present.height, 960);
    std::int64_t shown = 0;
    for (int half = 0; half < 2; ++half) {
      const headless::Frame& f = frames[frames.size() - 2 + half];
      ASSERT_EQ(f.width, present.width);
      ASSERT_EQ(f.height, present.height);
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
          // Half 0 shows the even columns and half 1 the odd ones; the other columns must be
          // black.
          const bool strip = x % 2 == half;
          ASSERT_EQ(f.at(x, y), strip ? present.at(x, y) : 0u) << half << ": " << x << "," << y;
          shown += strip && f.at(x, y) != 0;
        }
    }
    // Each pixel belongs to one half, so at most 1,228,800 can count, and more than 1,216,512 must
    // be other than black. Without this an all black picture would pass the loop above.
    EXPECT_GT(shown, 1280 * 960 * 99 / 100);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(ProgramTest, MissingChosenFileIsReportedAndBecomesThePicturePath) {
  writeDemo(64, 48);
  const std::string missing = path("nowhere.png");
  headless::queueRequesterAnswer(missing);
  headless::queueMenu(MenuLoadSourcePic);
  headless::queueAction([&] {
    const auto& m = headless::messages();
    // The count is asserted first because the next lines index into the list.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].text, "Can not find:\n" + missing + "\nProgram will continue\nReason: no such file");
    EXPECT_EQ(m[1].text, "Can not create gfx");
    EXPECT_EQ(headless::problems(), std::vector<std::string>{missing + ": no such file"});
    // The path changes although the load failed, while the quad is gone and the size falls back to
    // 960 x 540.
    EXPECT_EQ(app.picturePath, missing);
    EXPECT_EQ(app.pictureQuad, 0u);
    EXPECT_EQ(app.pictureWidth, 960.0f);
    EXPECT_EQ(headless::mainWindowState().title, "S3D - no picture - 960 x 540");
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
  // Counted after the run: the failed load must not leave a sprite behind.
  EXPECT_EQ(liveSpriteCount(), 0);
}

TEST_F(ProgramTest, KeypadMovesBothShiftsTogetherAndWraps) {
  writeDemo(64, 48);
  headless::queueAction([] {
    app.shiftA = INT_MIN;
    app.shiftB = 5;
  });
  headless::queueMenu(MenuShiftDown);
  headless::queueAction([] {
    // One below INT_MIN wraps to INT_MAX. Signed overflow is undefined in C++, so the program may
    // not do this with plain int arithmetic.
    EXPECT_EQ(app.shiftA, INT_MAX);
    EXPECT_EQ(app.shiftB, 4);
  });
  for (int i = 0; i < 3; ++i) headless::queueMenu(MenuShiftUp);
  headless::queueAction([] {
    // Three steps up from INT_MAX: INT_MIN, INT_MIN + 1, INT_MIN + 2. The other shift goes from 4
    // to 7 meanwhile, as each wraps on its own.
    EXPECT_EQ(app.shiftA, INT_MIN + 2);
    EXPECT_EQ(app.shiftB, 7);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(ProgramTest, UnlistedIdsAndOtherEventsChangeNothing) {
  writeDemo(64, 48);
  Sprite sprite = 0;
  std::uint64_t frames = 0;
  // Takes the reference values inside the run, when the picture is loaded; the last action
  // compares against them.
  headless::queueAction([&] {
    app.shiftA = 3;
    sprite = app.pictureSprite;
    frames = headless::frameCount();
  });
  for (int id : {0, 4, 5, 12, -1, 13101}) headless::queueMenu(id);
  // These go in as plain events rather than menu choices, so both ways into the main loop are
  // covered.
  for (int code : {1, 15, 17, 13100, 13102}) headless::queueEvent(code);
  headless::queueAction([&] {
    EXPECT_EQ(app.shiftA, 3);
    EXPECT_EQ(app.effectMode, None);
    EXPECT_EQ(app.pictureSprite, sprite);
    EXPECT_EQ(headless::frameCount(), frames);
    EXPECT_TRUE(headless::requesterCalls().empty());
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

TEST_F(ProgramTest, SaveSystemStatusStoresTheShiftsForTheNextRun) {
  writeDemo(64, 48);
  headless::queueAction([] {
    app.shiftA = -7;
    app.shiftB = 12;
  });
  headless::queueMenu(MenuSaveSystemStatus);
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);

  // Clears the headless records between the runs but leaves sys.ini on disk, which carries the
  // shifts over.
  headless::reset();
  headless::queueAction([] {
    EXPECT_EQ(app.shiftA, -7);
    EXPECT_EQ(app.shiftB, 12);
  });
  headless::queueClose();
  EXPECT_EQ(runProgram(), 0);
}

}  // namespace

namespace {

// What a run leaves to see: the messages, the window and the last frame.
struct Outcome {
  std::vector<std::string> messages, problems;
  std::string title, picturePath;
  int width = 0, height = 0;
  std::int32_t shiftA = 0, shiftB = 0;
  std::vector<Pixel> lastFrame;
};

// Has to be called from a queued action, while the window and the picture still exist. It copies
// everything, so the result outlives the next reset.
Outcome outcomeNow() {
  Outcome o;
  for (const auto& m : headless::messages()) o.messages.push_back(m.text);
  o.problems = headless::problems();
  o.title = headless::mainWindowState().title;
  o.width = headless::mainWindowState().width;
  o.height = headless::mainWindowState().height;
  o.picturePath = app.picturePath;
  o.shiftA = app.shiftA;
  o.shiftB = app.shiftB;
  // back() on an empty list is undefined, so a run without frames leaves lastFrame empty.
  if (!headless::frames().empty()) o.lastFrame = headless::frames().back().pixels;
  return o;
}

}  // namespace

// Each case runs the program twice with the same files, first choosing the picture by menu and
// then passing it to runProgram, and compares the two outcomes.
TEST_F(ProgramTest, PictureGivenAtStartIsShownAsIfChosenWithLoadSourcePic) {
  const struct {
    const char* name;
    const char* contents;  // nullptr: a BMP picture; "": no file
  } cases[] = {{"given.bmp", nullptr}, {"nowhere.png", ""}, {"notes.png", "not a picture\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeDemo(64, 48);
    writeSettingsFile("3\n-4\n");
    const std::string given = path(c.name);
    // No two pixels share a value: y adds at most 29 * 17 = 493, less than the 2801 between
    // columns. A shifted or mirrored frame therefore cannot compare equal.
    if (!c.contents)
      ASSERT_TRUE(testsupport::writeBmp(given, 90, 30, [](int x, int y) { return std::uint32_t(x * 2801 + y * 17); }));
    else if (*c.contents)
      std::ofstream(given, std::ios::binary) << c.contents;

    headless::reset(headless::Config{});
    headless::queueRequesterAnswer(given);
    headless::queueMenu(MenuLoadSourcePic);
    Outcome chosen;
    headless::queueAction([&] { chosen = outcomeNow(); });
    headless::queueClose();
    ASSERT_EQ(runProgram(), 0);

    // Drops the messages, problems and frames of the first run, which would otherwise be counted
    // in the second outcome.
    headless::reset(headless::Config{});
    Outcome started;
    headless::queueAction([&] { started = outcomeNow(); });
    headless::queueClose();
    ASSERT_EQ(runProgram(given), 0);

    EXPECT_EQ(started.picturePath, given);
    EXPECT_EQ(started.messages, chosen.messages);
    EXPECT_EQ(started.problems, chosen.problems);
    EXPECT_EQ(started.title, chosen.title);
    EXPECT_EQ(started.width, chosen.width);
    EXPECT_EQ(started.height, chosen.height);
    EXPECT_EQ(started.shiftA, 3);
    EXPECT_EQ(started.shiftB, -4);
    EXPECT_TRUE(started.lastFrame == chosen.lastFrame);
    if (!c.contents) {
      EXPECT_TRUE(started.messages.empty());
      EXPECT_EQ(started.width, 90);
      EXPECT_NE(started.title.find(c.name), std::string::npos) << started.title;
    } else {
      // Equal outcomes could also mean that both runs kept silent, so the failure itself must have
      // been reported.
      EXPECT_FALSE(started.messages.empty());
    }
    // For nowhere.png there is nothing to delete; remove then returns false and does not throw.
    std::filesystem::remove(given);
  }
}
