// The conformance suite of window systems: what every realisation of the
// seam must do, written once against the seam and read back through the
// realisation's probe (probe.h). Each window system's test program builds
// this file with its own probe, so the same cases run on every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/shell.h"
#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/screen.h"
#include "platform/sprites.h"
#include "platform/windowing.h"
#include "tests/conformance/probe.h"
#include "tests/fixtures/pattern.h"

using namespace s3d;

namespace {

// Drives windows, menus, events, requesters and presentation through the program's own calls and
// reads the result back through the probe. The fixture resets the window system before and after
// each case, so windows, queued events, planned faults and screens do not pass from one case to
// the next. For pictures, openShown or openProgramWindow gives a window, drawIntoScreen fills the
// back buffer from a bitmap in the scratch folder, flipScreen shows it, and mismatches compares
// the shown pixels with the function that made the bitmap. User acts and answers are queued before
// the call that takes them. A case settles on a condition where a change may show late; where it
// does not, the result must be there when the call returns.
class WindowSystem : public ::testing::Test {
 protected:
  void SetUp() override { probe::reset(); }
  void TearDown() override {
    // Googletest runs this even after a fatal assertion, so a case that stops half-way still has
    // its windows and screen cleared here. The error code overload keeps a folder that cannot be
    // deleted from throwing.
    probe::reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  // The program's own main window: its menu, shortcuts and screen, opened
  // by the program's start-up code at the given inside size.
  WindowId openProgramWindow(int width = 640, int height = 480) {
    // The program's state is one global, so what an earlier case left in it goes first. The view
    // size must be set before openMainWindow, which opens the window at that size and leaves its
    // handle in app.mainWindow.
    app = AppState{};
    app.viewWidth = static_cast<float>(width);
    app.viewHeight = static_cast<float>(height);
    openMainWindow();
    return app.mainWindow;
  }

  // A window with or without a menu bar, on show.
  WindowId openShown(int width, int height, bool withMenu) {
    const WindowId w = openWindow(0, 0, width, height, "t");
    // EXPECT rather than ASSERT, because googletest's fatal assertions need a function that
    // returns void. A failed open therefore still returns 0 to the caller.
    EXPECT_NE(w, 0u);
    if (withMenu) {
      EXPECT_NE(createMenu(windowHandle(w)), 0);
      menuTitle("Project");
      menuItem(MenuLoadSourcePic, "Load Source Pic");
    }
    // The bar may get its height some time after createMenu. Without a menu the condition holds at
    // once. The result is dropped, so the window is returned even if no bar ever shows.
    probe::settle([&] { return probe::windowShown(w).menuBar > 0 || !withMenu; });
    return w;
  }

  // Gives a path in a folder made on the first call of the case; only the folder is created, never
  // the file. Later calls reuse the folder, so the same name gives the same path twice within a
  // case.
  std::string scratch(const std::string& name) {
    if (folder_.empty()) {
      // The random number keeps parallel runs of the suite apart, and the test's name tells whose
      // folder it is.
      folder_ = std::filesystem::temp_directory_path() /
                ("s3d-conformance-" + std::to_string(std::random_device{}()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::create_directories(folder_);
    }
    return (folder_ / name).string();
  }

  // Opens the screen in the window at the offset and draws the picture
  // into it through the core, as the program does; not yet flipped.
  void drawIntoScreen(WindowId w, int ox, int oy, int width, int height) {
    // A fatal assertion in here ends this helper only; the calling case goes on and reports what
    // it then finds on show. Calling this while a screen is open elsewhere moves the screen to the
    // new window.
    ASSERT_NE(openScreenInWindow(windowHandle(w), ox, oy, width, height, 0, 0, 0), 0);
    // Each call writes the same file again, at the size now asked for, so repeated calls in one
    // case do not pile up pictures.
    const std::string path = scratch("picture.bmp");
    ASSERT_TRUE(fixture::writeBmpFile(path, width, height, fixture::distinctPixel));
    const Sprite sprite = loadSprite(path, kSpriteModePicture);
    const Quad quad = createQuad(sprite);
    ASSERT_NE(quad, 0u);
    beginQuads();
    drawQuad(quad, 0, 0, kOpaqueAlpha);
    endQuads();
    // The pixels are in the back buffer by now, so the quad can go before the caller flips. The
    // sprite stays loaded until the next probe::reset.
    freeQuad(quad);
  }

  // Pixels of the shown area that differ from the picture placed at
  // (ox, oy) on black; the first few are reported.
  static int mismatches(const probe::Picture& shown, int ox, int oy, int width, int height) {
    // Counts each wrong pixel but reports only the first five. A width and height of 0 ask for
    // black everywhere, which is how the cases check an empty window. An area without pixels also
    // gives 0, so its size needs a check of its own.
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        // Turns a place in the window into one in the picture. With the offset (-2, -1) and a 9 x
        // 6 picture, window pixel (0, 0) must show picture pixel (2, 1), and from x = 7 on, where
        // px reaches 9, black is wanted.
        const int px = x - ox, py = y - oy;
        const Pixel want = px >= 0 && py >= 0 && px < width && py < height ? fixture::distinctPixel(px, py) : 0;
        // The top byte of an XRGB pixel carries no colour, so what a window system leaves there
        // does not count. Only the shown side is masked: distinctPixel has to give values with
        // that byte zero.
        const Pixel got = shown.at(x, y) & 0xFFFFFFu;
        if (got != want && wrong++ < 5)
          ADD_FAILURE() << probe::name() << " at " << x << "," << y << " got " << std::hex << got << " want "
                        << want;
      }
    return wrong;
  }

  // Empty until scratch is first called; TearDown then has nothing to delete.
  std::filesystem::path folder_;
};

// ---- windows --------------------------------------------------------------

TEST_F(WindowSystem, WindowOpensWithItsTitleSizeAndPlace) {
  const WindowId w = openWindow(30, 40, 640, 480, "S3D-SourceWindow");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(liveWindowCount(), 1);
  EXPECT_NE(windowHandle(w), 0u);
  // The place may be reported only after the window has opened, so the case waits for x before
  // taking the one snapshot that the checks below share.
  ASSERT_TRUE(probe::settle([&] { return probe::windowShown(w).x == 30; }));
  const probe::WindowShown s = probe::windowShown(w);
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.title, "S3D-SourceWindow");
  EXPECT_EQ(s.y, 40);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.menuBar, 0);
  // No settling here: the new title must be readable as soon as the call returns.
  setWindowTitle(w, "S3D - XXXDEMO.png - 716 x 538");
  EXPECT_EQ(probe::windowShown(w).title, "S3D - XXXDEMO.png - 716 x 538");
}

// Each coordinate is kept or set on its own, while the size is set in every row.
TEST_F(WindowSystem, ResizeKeepsExactlyTheCoordinatesGivenAsKeepPosition) {
  struct Case {
    const char* name;
    int x, y;
    int wantX, wantY;
  };
  // The row of zeros shows that 0 is a place and does not mean "keep". The last row shows that
  // only the exact value of kKeepPosition keeps a coordinate: its neighbour has to be taken as it
  // stands.
  const Case cases[] = {
      {"both kept", kKeepPosition, kKeepPosition, 30, 40},
      {"x kept", kKeepPosition, 7, 30, 7},
      {"y kept", 9, kKeepPosition, 9, 40},
      {"none kept", 0, 0, 0, 0},
      {"one off is a position", 5, kKeepPosition + 1, 5, kKeepPosition + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each row, so that a kept coordinate is always the 30 or 40 of the opening
    // and not one left by the row before.
    const WindowId w = openWindow(30, 40, 200, 100, "t");
    resizeWindow(w, c.x, c.y, 321, 123);
    // A window system may report a move back later; let it.
    probe::settle([&] { return probe::windowShown(w).x == c.wantX && probe::windowShown(w).y == c.wantY; });
    const probe::WindowShown s = probe::windowShown(w);
    EXPECT_EQ(s.x, c.wantX);
    EXPECT_EQ(s.y, c.wantY);
    EXPECT_EQ(s.width, 321);
    EXPECT_EQ(s.height, 123);
    closeWindow(w);
  }
}

// The menu bar goes above the area asked for and takes nothing from it: a
// picture shown 1:1 keeps its last row on screen. The program's own window
// opens at 1280 x 1024 below its menu bar and is sized to pictures later.
TEST_F(WindowSystem, MenuBarGoesAboveTheAreaAskedForAndTakesNothingFromIt) {
  const WindowId w = openProgramWindow(1280, 1024);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(probe::settle([&] { return probe::windowShown(w).menuBar > 0; }));
  // The first row checks the size the window opened with, without a resize. The last returns to it
  // from a smaller one, so growing is covered as well as shrinking.
  const struct {
    const char* name;
    int width, height;
    bool resize;
  } sizes[] = {{"at start", 1280, 1024, false},
               {"a fitted picture", 717, 538, true},
               {"narrow", 120, 90, true},
               {"odd sides", 333, 251, true},
               {"back to the start", 1280, 1024, true}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.name);
    if (size.resize) resizeWindow(w, kKeepPosition, kKeepPosition, size.width, size.height);
    const auto asked = [&] {
      const probe::WindowShown s = probe::windowShown(w);
      return s.width == size.width && s.height == size.height;
    };
    // The result is dropped on purpose: if the size never comes, the checks below report the width
    // and height found instead of a bare timeout.
    probe::settle(asked);
    const probe::WindowShown s = probe::windowShown(w);
    EXPECT_EQ(s.width, size.width);
    EXPECT_EQ(s.height, size.height);
    EXPECT_GT(s.menuBar, 0);
    // Reads the area itself as a second witness, since the reported size could be right while the
    // bar covers some of the rows.
    const probe::Picture shown = probe::clientAreaShown(w);
    EXPECT_EQ(shown.width, size.width);
    EXPECT_EQ(shown.height, size.height);
  }
}

// The room a picture may take: inside the desktop, less the frame and the
// menu bar; a window given exactly that still shows all of it.
TEST_F(WindowSystem, WindowRoomIsInsideTheDesktopAndAWindowThatSizeShowsWhole) {
  const WindowId w = openProgramWindow(320, 200);
  ASSERT_NE(w, 0u);
  int width = 0, height = 0;
  ASSERT_TRUE(windowRoom(w, width, height));
  // Desktop 0 has a size only if at least one was found; with none, the comparisons below would be
  // against 0.
  ASSERT_GT(examineDesktops(), 0);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  // The width may equal the desktop's, but the height must be strictly less, because the menu bar
  // always takes some rows.
  EXPECT_LE(width, desktopWidth(0));
  EXPECT_LT(height, desktopHeight(0)) << "the menu bar takes some of it";
  resizeWindow(w, kKeepPosition, kKeepPosition, width, height);
  probe::settle([&] { return probe::windowShown(w).width == width && probe::windowShown(w).height == height; });
  EXPECT_EQ(probe::windowShown(w).width, width);
  EXPECT_EQ(probe::windowShown(w).height, height);
  closeWindow(w);
  EXPECT_FALSE(windowRoom(w, width, height)) << "a closed window has none";
}

// The running effect is shown checked in its drop-down menu, and only it.
TEST_F(WindowSystem, CheckMenuItemMarksTheItemAndClearsIt) {
  const WindowId w = openProgramWindow();
  ASSERT_NE(w, 0u);
  // The effects are in the second drop-down menu. If the bar does not have two menus, a marker
  // text comes back in place of the list, so the comparison fails with a readable reason instead
  // of indexing past the end.
  const auto checkedEffects = [&] {
    const std::vector<probe::MenuShown> menus = probe::menusShown(w);
    return menus.size() == 2 ? menus[1].checked : std::vector<std::string>{"(no PictureEffect menu)"};
  };
  EXPECT_TRUE(checkedEffects().empty());
  EXPECT_EQ(checkMenuItem(w, MenuOnePixVScan, true), 1);
  EXPECT_EQ(checkedEffects(), std::vector<std::string>{"S3D 1 PIX VScan"});
  // The old mark is cleared before another item is marked, so this case does not rely on
  // checkMenuItem unchecking the other items itself.
  EXPECT_EQ(checkMenuItem(w, MenuOnePixVScan, false), 1);
  EXPECT_EQ(checkMenuItem(w, MenuNoS3D, true), 1);
  EXPECT_EQ(checkedEffects(), std::vector<std::string>{"No S3D"});
  EXPECT_EQ(checkMenuItem(w, 4242, true), 0) << "no such item";
  closeWindow(w);
  EXPECT_EQ(checkMenuItem(w, MenuNoS3D, true), 0) << "no such window";
}

// A handle must not come back to life: not for late calls on the closed window, and not when
// another window is opened after it.
TEST_F(WindowSystem, ClosedWindowIsGoneAndItsHandleStaysDead) {
  const WindowId w = openWindow(0, 0, 100, 100, "t");
  ASSERT_NE(w, 0u);
  closeWindow(w);
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_FALSE(probe::windowShown(w).open);
  EXPECT_EQ(windowHandle(w), 0u);
  // Operations on the dead handle do nothing.
  resizeWindow(w, 0, 0, 10, 10);
  setWindowTitle(w, "late");
  closeWindow(w);
  EXPECT_EQ(addKeyboardShortcut(w, 107, 9), 0);
  // Opened while the old handle is still held. If handles were reused straight away, the late
  // calls above would in such a case hit a stranger's window.
  const WindowId again = openWindow(0, 0, 100, 100, "t");
  EXPECT_NE(again, w);
  EXPECT_EQ(windowHandle(w), 0u);

  openWindow(10, 10, 100, 100, "b");
  EXPECT_EQ(liveWindowCount(), 2);
  closeAllWindows();
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_FALSE(probe::windowShown(again).open);
}

TEST_F(WindowSystem, BadHandlesAndTokensNameNoWindow) {
  EXPECT_EQ(windowHandle(0), 0u);
  EXPECT_EQ(windowHandle(12345), 0u);
  EXPECT_EQ(createMenu(0), 0);
  // The low 32 bits of this token are all zero, so a window system that cuts tokens to 32 bits
  // would see 0 here.
  EXPECT_EQ(createMenu(NativeWindow{1} << 40), 0);
  EXPECT_EQ(addKeyboardShortcut(0, 107, 9), 0);
  // Calls the window system directly, below openScreenInWindow, so the refusal has to come from
  // the window system itself.
  EXPECT_FALSE(backendAttachScreen(0, 0, 0));
  EXPECT_FALSE(backendAttachScreen(12345, 0, 0));
  const WindowId w = openWindow(0, 0, 10, 10, "t");
  // One off from a token in use: a token must match exactly, not merely lie near a live one.
  EXPECT_EQ(createMenu(windowHandle(w) + 1), 0);
}

// Each fault a window system honours fails exactly the calls planned, and
// a failed call leaves nothing behind.
TEST_F(WindowSystem, InjectedFaultsFailTheirOperation) {
  // The two numbers are how many calls to let through and how many to fail after that. With 1 and
  // 1, window a opens, b fails and c opens again, which leaves 2 live windows.
  injectFault(Fault::OpenWindow, 1, 1);
  EXPECT_NE(openWindow(0, 0, 10, 10, "a"), 0u);
  EXPECT_EQ(openWindow(0, 0, 10, 10, "b"), 0u);
  const WindowId w = openWindow(0, 0, 300, 200, "c");
  EXPECT_NE(w, 0u);
  EXPECT_EQ(liveWindowCount(), 2);

  EXPECT_EQ(initMouse(), 1);
  // With 0 calls let through, the very next one fails, and the one after it works again.
  injectFault(Fault::InitMouse, 0, 1);
  EXPECT_EQ(initMouse(), 0);
  EXPECT_EQ(initMouse(), 1);

  injectFault(Fault::CreateMenu, 0, 1);
  EXPECT_EQ(createMenu(windowHandle(w)), 0);
  // Nothing to fill: the items of a failed menu bar go nowhere.
  EXPECT_EQ(menuTitle("Project"), 0);
  EXPECT_EQ(menuItem(MenuLoadSourcePic, "Load Source Pic"), 0);
  EXPECT_TRUE(probe::menusShown(w).empty());
  EXPECT_EQ(addKeyboardShortcut(w, 107, MenuShiftUp), 1) << "shortcuts need no menu";
  EXPECT_NE(createMenu(windowHandle(w)), 0) << "only the planned call fails";

  // Nor does an earlier bar take them.
  EXPECT_EQ(menuTitle("Kept"), 1);
  injectFault(Fault::CreateMenu, 0, 1);
  EXPECT_EQ(createMenu(windowHandle(w)), 0);
  EXPECT_EQ(menuTitle("Lost"), 0);
  EXPECT_EQ(menuItem(MenuLoadSourcePic, "Lost"), 0);
  const std::vector<probe::MenuShown> menus = probe::menusShown(w);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].title, "Kept");
  EXPECT_TRUE(menus[0].items.empty());
}

// ---- menus and events -------------------------------------------------------

TEST_F(WindowSystem, ProgramMenuBarHoldsItsMenusAndItemsInOrder) {
  const WindowId w = openProgramWindow();
  ASSERT_NE(w, 0u);
  const std::vector<probe::MenuShown> menus = probe::menusShown(w);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].title, "Project");
  EXPECT_EQ(menus[0].items, (std::vector<std::string>{"Load Source Pic", "Save System Status"}));
  EXPECT_EQ(menus[1].title, "PictureEffect");
  EXPECT_EQ(menus[1].items, (std::vector<std::string>{"No S3D", "S3D Aqua-Contur", "S3D Dynamic VSCAN (use +/-)",
                                                      "S3D 1 PIX VScan", "S3D VScanLine (use +/-)"}));
  // The bar the program built is still the one being filled after start-up, so an item is taken
  // without a new title. Only the return value is checked here.
  EXPECT_EQ(menuItem(99, "after the last title"), 1) << "items go into the last drop-down menu";
}

// The same item is refused before the title and taken after it, so the refusal leaves nothing
// behind that blocks a later try.
TEST_F(WindowSystem, ItemBeforeAnyTitleHasNoMenuToGoIn) {
  const WindowId w = openWindow(0, 0, 200, 100, "t");
  ASSERT_NE(createMenu(windowHandle(w)), 0);
  EXPECT_EQ(menuItem(MenuLoadSourcePic, "Load Source Pic"), 0);
  EXPECT_EQ(menuTitle("Project"), 1);
  EXPECT_EQ(menuItem(MenuLoadSourcePic, "Load Source Pic"), 1);
}

TEST_F(WindowSystem, ChoosingEachItemGivesMenuEventWithItsId) {
  const WindowId w = openProgramWindow();
  // Row and column are the menu and item numbers given to the probe, so this table has to follow
  // the order in which the program adds its items.
  const std::vector<std::vector<int>> ids = {{MenuLoadSourcePic, MenuSaveSystemStatus},
                                             {MenuNoS3D, MenuAquaContur, MenuDynamicVScan, MenuOnePixVScan,
                                              MenuVScanLine}};
  for (std::size_t m = 0; m < ids.size(); ++m)
    for (std::size_t i = 0; i < ids[m].size(); ++i) {
      probe::chooseMenuItem(w, static_cast<int>(m), static_cast<int>(i));
      EXPECT_EQ(pollWindowEvent(), MenuEvent) << m << "/" << i;
      EXPECT_EQ(eventMenuId(), ids[m][i]) << m << "/" << i;
    }
  // The queue is empty now. The last item chosen was the fifth of the second menu, and an empty
  // poll must not wipe its id.
  EXPECT_EQ(pollWindowEvent(), 0);
  EXPECT_EQ(eventMenuId(), MenuVScanLine) << "the id of the last menu event stays";
}

TEST_F(WindowSystem, EventsComeOutOnePerPollInTheirOrder) {
  const WindowId w = openProgramWindow();
  // Three acts are queued before the first poll. The items are chosen against their order in the
  // menu, with the close request between them, so a queue sorted by kind or by id would fail.
  probe::chooseMenuItem(w, 0, 1);
  probe::askToClose(w);
  probe::chooseMenuItem(w, 0, 0);
  EXPECT_EQ(pollWindowEvent(), MenuEvent);
  EXPECT_EQ(eventMenuId(), MenuSaveSystemStatus);
  EXPECT_EQ(pollWindowEvent(), CloseEvent);
  EXPECT_EQ(eventMenuId(), MenuSaveSystemStatus) << "only a menu event changes it";
  EXPECT_EQ(pollWindowEvent(), MenuEvent);
  EXPECT_EQ(eventMenuId(), MenuLoadSourcePic);
  // Polled twice, because an empty queue has to stay empty and not hand out the last event again.
  EXPECT_EQ(pollWindowEvent(), 0);
  EXPECT_EQ(pollWindowEvent(), 0);
}

// The window system must not close the window on its own. It reports the wish, and the window
// lives until the program calls closeWindow.
TEST_F(WindowSystem, AskingToCloseOnlyQueuesCloseEvent) {
  const WindowId w = openProgramWindow();
  probe::askToClose(w);
  EXPECT_EQ(pollWindowEvent(), CloseEvent);
  EXPECT_EQ(pollWindowEvent(), 0);
  EXPECT_TRUE(probe::windowShown(w).open);
  EXPECT_EQ(liveWindowCount(), 1);
}

TEST_F(WindowSystem, KeypadShortcutsGiveMenuEventsOfTheirWindow) {
  const WindowId w = openProgramWindow();
  struct Press {
    int virtualKey;
    int menuId;  // 0: no event
  };
  // 106 has no shortcut and must give no event. 107 comes again at the end to show that a shortcut
  // works more than once, also after a key that did nothing.
  const Press presses[] = {{107, MenuShiftUp}, {109, MenuShiftDown}, {106, 0}, {107, MenuShiftUp}};
  for (const Press& p : presses) {
    probe::pressKeypadKey(w, p.virtualKey);
    if (p.menuId == 0) {
      EXPECT_EQ(pollWindowEvent(), 0) << p.virtualKey;
    } else {
      EXPECT_EQ(pollWindowEvent(), MenuEvent) << p.virtualKey;
      EXPECT_EQ(eventMenuId(), p.menuId) << p.virtualKey;
    }
    // The probe presses and releases the key; the release must not add a second event.
    EXPECT_EQ(pollWindowEvent(), 0) << "one event per press";
  }

  const WindowId second = openWindow(50, 50, 200, 200, "second");
  // Key 107 now stands in the tables of both open windows, with MenuShiftUp in the first and 42
  // here. The id that arrives tells whose table was used.
  EXPECT_EQ(addKeyboardShortcut(second, 107, 42), 1);
  probe::pressKeypadKey(second, 107);
  EXPECT_EQ(pollWindowEvent(), MenuEvent);
  EXPECT_EQ(eventMenuId(), 42) << "not the shortcut of the other window";
}

// ---- requesters ---------------------------------------------------------------

TEST_F(WindowSystem, FileRequesterStartsFromItsArgumentsAndGivesTheAnswer) {
  const std::string folder = std::filesystem::path(scratch("XXXDEMO.png")).parent_path().string();
  openProgramWindow();
  // The answer has to be queued first, since openFileRequester does not return until it has one.
  // Neither the preset nor the chosen file exists, so the requester has to pass names through
  // without looking for them.
  probe::answerNextRequester(scratch("chosen.png"));
  EXPECT_EQ(openFileRequester("LOAD SOURCE-PICTURE", scratch("XXXDEMO.png"), kPictureFilePatterns, 0),
            scratch("chosen.png"));
  const probe::FileRequesterShown shown = probe::lastFileRequesterShown();
  EXPECT_EQ(shown.title, "LOAD SOURCE-PICTURE");
  // The temporary folder may be reached through a link, and a window system may report the
  // resolved path. Both sides are resolved before they are compared.
  EXPECT_EQ(std::filesystem::weakly_canonical(shown.folder), std::filesystem::weakly_canonical(folder));
  EXPECT_EQ(shown.name, "XXXDEMO.png");

  probe::answerNextRequester("");
  EXPECT_EQ(openFileRequester("LOAD SOURCE-PICTURE", scratch("XXXDEMO.png"), kPictureFilePatterns, 0), "")
      << "cancelled";
}

TEST_F(WindowSystem, MessageBoxShowsTitleAndTextAsGiven) {
  openProgramWindow();
  // The line breaks and the <b> are there to catch a window system that reads the text as markup,
  // which would swallow the tag or run the lines together.
  const std::string text = "Can not find:\n/a/<b>.png\nProgram will continue";
  probe::answerNextRequester("");
  EXPECT_EQ(messageBox("S3D: Info", text, 0), 1);
  const probe::MessageShown shown = probe::lastMessageShown();
  EXPECT_EQ(shown.title, "S3D: Info");
  EXPECT_EQ(shown.text, text);
}

// ---- desktop -------------------------------------------------------------------

TEST_F(WindowSystem, DesktopZeroIsThePrimaryDisplay) {
  const int count = examineDesktops();
  ASSERT_GE(count, 1);
  EXPECT_EQ(desktopWidth(0), probe::primaryDesktopWidth());
  EXPECT_EQ(desktopHeight(0), probe::primaryDesktopHeight());
  // One below the range, the first past its end and one far beyond. With a single display, count
  // is 1, so index 1 must already give 0.
  for (int bad : {-1, count, 1 << 30}) {
    EXPECT_EQ(desktopWidth(bad), 0) << bad;
    EXPECT_EQ(desktopHeight(bad), 0) << bad;
  }
}

// ---- presentation ----------------------------------------------------------------

TEST_F(WindowSystem, PresentFlipShowsTheBufferOneToOneAtItsOffsetClipped) {
  struct Case {
    const char* name;
    // Offset of the buffer's top left corner within the client area, below the menu bar; it may be
    // negative.
    int ox, oy;
    bool withMenu;
    int width, height;  // of the buffer
  };
  // The area is 120 x 90 in each row. At (115, 66) the 9 x 6 buffer shows its first 5 columns and
  // all 6 rows, as 66 + 6 is 72. The 150 x 120 buffer at (1, 1) shows 119 x 89 pixels and leaves
  // the first row and column black.
  const Case cases[] = {
      {"inside, below a menu bar", 3, 2, true, 9, 6},
      {"at the corner", 0, 0, true, 9, 6},
      {"off the top left", -2, -1, true, 9, 6},
      {"without a menu bar", 5, 4, false, 9, 6},
      {"past the bottom right", 115, 66, true, 9, 6},
      {"wholly outside", 200, 0, false, 9, 6},
      {"larger than the area", 1, 1, true, 150, 120},
      {"the area's size, below a menu bar", 0, 0, true, 120, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowId w = openShown(120, 90, c.withMenu);
    drawIntoScreen(w, c.ox, c.oy, c.width, c.height);
    flipScreen();
    // Nothing in between: the frame must be on show when the flip returns.
    const probe::Picture shown = probe::clientAreaShown(w);
    EXPECT_EQ(shown.width, 120);
    EXPECT_EQ(shown.height, 90) << "a menu bar takes nothing from the area";
    EXPECT_EQ(mismatches(shown, c.ox, c.oy, c.width, c.height), 0);
    // The screen goes before its window, so the next row starts with neither.
    closeScreen();
    closeWindow(w);
  }
}

TEST_F(WindowSystem, PresentRepaintShowsTheBackBufferAsItIsNow) {
  const WindowId w = openShown(100, 80, true);
  drawIntoScreen(w, 0, 0, 40, 30);
  flipScreen();
  clearScreen(rgbColour(10, 40, 200));  // drawn, not flipped: only a repaint shows it
  // Skipping ends the case here, with the screen still open; the reset in TearDown clears it.
  if (!probe::repaint(w)) GTEST_SKIP() << probe::name() << " never draws a window afresh";
  const probe::Picture shown = probe::clientAreaShown(w);
  // Without this, an empty area would pass the loops below unchecked.
  ASSERT_GT(shown.width * shown.height, 0);
  // The colour 10, 40, 200 is 0A, 28, C8 in hex. It fills the 40 x 30 buffer, so only that corner
  // has it and the rest of the window stays black.
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      ASSERT_EQ(shown.at(x, y) & 0xFFFFFFu, x < 40 && y < 30 ? 0x0A28C8u : 0u) << x << "," << y;

  closeScreen();
  // With the screen closed, a repaint must no longer draw the old back buffer.
  ASSERT_TRUE(probe::repaint(w));
  EXPECT_EQ(mismatches(probe::clientAreaShown(w), 0, 0, 0, 0), 0) << "black without a screen";
}

// The screen moves with the window it is opened in, and the window it left
// goes black; once its window is closed, a flip goes nowhere and harms
// nothing.
TEST_F(WindowSystem, PresentFollowsTheWindowTheScreenIsOpenedIn) {
  const WindowId first = openShown(60, 60, false);
  const WindowId second = openWindow(100, 0, 60, 60, "t");
  ASSERT_NE(second, 0u);
  // The second window was opened without openShown, so its area may need time to reach its 60
  // rows.
  probe::settle([&] { return probe::clientAreaShown(second).height == 60; });
  drawIntoScreen(first, 0, 0, 8, 8);
  flipScreen();
  // The screen is not closed in between: opening it in another window is what moves it. The offset
  // differs from the first one, so a frame drawn at the old place would show up as mismatches.
  drawIntoScreen(second, 2, 2, 8, 8);
  flipScreen();
  EXPECT_EQ(mismatches(probe::clientAreaShown(second), 2, 2, 8, 8), 0);
  // The window left behind is drawn afresh when the system gets to it.
  const auto black = [&] {
    const probe::Picture shown = probe::clientAreaShown(first);
    return std::all_of(shown.pixels.begin(), shown.pixels.end(), [](Pixel p) { return (p & 0xFFFFFFu) == 0; });
  };
  // A wait only; the line below makes the check and names the pixels that are not black.
  probe::settle(black);
  EXPECT_EQ(mismatches(probe::clientAreaShown(first), 0, 0, 0, 0), 0);

  // The window closes with the screen still in it. The flip must then neither fail nor fall back
  // to the first window, which has to stay black.
  closeWindow(second);
  flipScreen();
  probe::settle(black);
  EXPECT_EQ(mismatches(probe::clientAreaShown(first), 0, 0, 0, 0), 0);
  closeScreen();
}

TEST_F(WindowSystem, BackendPresentWithoutAScreenOrWithABadBufferShowsNothing) {
  // Exactly the 4 x 4 pixels that the good calls name, in a single colour.
  const std::vector<Pixel> buffer(16, 0x123456);
  backendPresent(buffer.data(), 4, 4);  // nothing attached: harms nothing
  const WindowId w = openShown(40, 40, false);
  ASSERT_TRUE(backendAttachScreen(windowHandle(w), 0, 0));
  // The one good frame. The three calls after it pass no buffer, a width of 0 and a negative
  // height, and none of them may change what this one showed.
  backendPresent(buffer.data(), 4, 4);
  backendPresent(nullptr, 4, 4);
  backendPresent(buffer.data(), 0, 4);
  backendPresent(buffer.data(), 4, -1);
  const probe::Picture shown = probe::clientAreaShown(w);
  ASSERT_EQ(shown.width, 40);
  // (3, 3) is the last pixel of the 4 x 4 frame and (4, 4) the first beyond its corner, so the two
  // checks together pin its size.
  EXPECT_EQ(shown.at(3, 3) & 0xFFFFFFu, 0x123456u) << "a bad buffer leaves the last frame";
  EXPECT_EQ(shown.at(4, 4) & 0xFFFFFFu, 0u);
  // The screen was attached directly and not by openScreenInWindow, so it is detached the same
  // way.
  backendDetachScreen();
}

}  // namespace
