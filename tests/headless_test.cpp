// The scripted window system: the script, the records and the frames that
// other tests rely on to see what the program did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/windowing.h"

namespace {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override { headless::reset(); }
  void TearDown() override { headless::reset(); }
};

TEST_F(Headless, ScriptIsPlayedInOrderOneEntryPerPoll) {
  headless::Config cfg;
  cfg.eventWhenScriptEmpty = 0;
  headless::reset(cfg);
  bool ran = false;
  headless::queueMenu(7);
  headless::queueEvent(5);
  headless::queueAction([&] {
    ran = true;
    headless::queueMenu(9);  // queued from inside an action: goes to the end
  });
  headless::queueClose();

  EXPECT_EQ(pollWindowEvent(), kMenuEvent);
  EXPECT_EQ(eventMenuId(), 7);
  EXPECT_EQ(pollWindowEvent(), 5);
  EXPECT_EQ(eventMenuId(), 7);  // only a menu entry changes it
  EXPECT_FALSE(ran);
  EXPECT_EQ(pollWindowEvent(), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(pollWindowEvent(), kCloseEvent);
  EXPECT_EQ(pollWindowEvent(), kMenuEvent);
  EXPECT_EQ(eventMenuId(), 9);
  EXPECT_EQ(pollWindowEvent(), 0);  // script used up
  EXPECT_EQ(pollWindowEvent(), 0);
}

TEST_F(Headless, EmptyScriptGivesConfiguredEvent) {
  EXPECT_EQ(pollWindowEvent(), kCloseEvent);  // the default ends a main loop
  headless::Config cfg;
  cfg.eventWhenScriptEmpty = 1234;
  headless::reset(cfg);
  EXPECT_EQ(pollWindowEvent(), 1234);
}

TEST_F(Headless, RequesterRecordsArgumentsAndPlaysAnswers) {
  headless::queueRequesterAnswer("/pics/a.png");
  EXPECT_EQ(openFileRequester("LOAD", "/pics/old.png", "A|*.*|B|*.png", 0), "/pics/a.png");
  EXPECT_EQ(openFileRequester("AGAIN", "", "X|*", 1), "");  // no answer left: cancelled

  const auto& calls = headless::requesterCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].title, "LOAD");
  EXPECT_EQ(calls[0].defaultFile, "/pics/old.png");
  EXPECT_EQ(calls[0].patterns, "A|*.*|B|*.png");
  EXPECT_EQ(calls[0].position, 0);
  EXPECT_EQ(calls[1].title, "AGAIN");
  EXPECT_EQ(calls[1].defaultFile, "");
  EXPECT_EQ(calls[1].position, 1);
}

TEST_F(Headless, MessagesAreRecordedInOrderAndEchoed) {
  EXPECT_EQ(messageBox("T1", "one", 0), 1);
  headless::Config cfg;
  cfg.echoMessages = true;
  const std::vector<headless::MessageCall> before = headless::messages();
  headless::reset(cfg);
  EXPECT_TRUE(headless::messages().empty());

  ::testing::internal::CaptureStderr();
  messageBox("S3D: Info", "Can not find:\nx.png", 0);
  messageBox("Second", "b", 3);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "S3D: Info: Can not find:\nx.png\nSecond: b\n");

  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].text, "one");
  const auto& m = headless::messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].title, "S3D: Info");
  EXPECT_EQ(m[0].text, "Can not find:\nx.png");
  EXPECT_EQ(m[1].title, "Second");
  EXPECT_EQ(m[1].flags, 3);
}

TEST_F(Headless, WindowOpensMovesAndCloses) {
  const Window w = openWindow(10, 20, 300, 200, "first");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(liveWindowCount(), 1);
  EXPECT_NE(windowHandle(w), 0u);
  headless::WindowState s = headless::window(w);
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 20);
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 200);
  EXPECT_EQ(s.title, "first");

  struct Case {
    int x, y, w, h;
    int wantX, wantY;
  };
  const Case cases[] = {
      {-65535, -65535, 640, 480, 10, 20},  // both kept
      {-65535, 7, 641, 481, 10, 7},        // x kept
      {3, -65535, 642, 482, 3, 7},         // y kept
      {-5, -65534, 643, 483, -5, -65534},  // only exactly -65535 keeps
  };
  for (const Case& c : cases) {
    resizeWindow(w, c.x, c.y, c.w, c.h);
    s = headless::window(w);
    EXPECT_EQ(s.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(s.y, c.wantY) << c.x << "," << c.y;
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
  }

  setWindowTitle(w, "renamed");
  EXPECT_EQ(headless::window(w).title, "renamed");

  closeWindow(w);
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_EQ(windowHandle(w), 0u);
  // A closed window keeps its last state, and later calls on it change nothing.
  resizeWindow(w, 1, 1, 1, 1);
  setWindowTitle(w, "late");
  s = headless::window(w);
  EXPECT_FALSE(s.open);
  EXPECT_EQ(s.width, 643);
  EXPECT_EQ(s.title, "renamed");
  EXPECT_EQ(headless::mainWindowState().title, "renamed");
}

TEST_F(Headless, UnknownAndStaleWindowHandlesDoNothing) {
  EXPECT_EQ(windowHandle(0), 0u);
  EXPECT_EQ(windowHandle(12345), 0u);
  EXPECT_FALSE(headless::window(0).open);
  EXPECT_FALSE(headless::mainWindowState().open);

  const Window old = openWindow(0, 0, 10, 10, "old");
  ASSERT_NE(old, 0u);
  headless::reset();
  EXPECT_EQ(liveWindowCount(), 0);
  const Window fresh = openWindow(0, 0, 10, 10, "new");
  EXPECT_NE(fresh, old);  // a handle of an earlier run never comes back
  EXPECT_EQ(windowHandle(old), 0u);
  EXPECT_EQ(headless::mainWindowState().title, "new");

  const Window second = openWindow(5, 5, 20, 20, "second");
  closeAllWindows();
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_FALSE(headless::window(second).open);
  EXPECT_EQ(headless::mainWindowState().title, "new");  // the first one opened
}

TEST_F(Headless, MenusAndShortcutsAreRecordedInOrder) {
  const Window w = openWindow(0, 0, 100, 100, "menus");
  ASSERT_NE(createMenu(windowHandle(w)), 0);
  EXPECT_EQ(menuItem(99, "before any title"), 0);
  menuTitle("Project");
  menuItem(1, "Load");
  menuItem(10, "Save");
  menuTitle("Effect");
  menuItem(3, "None");
  EXPECT_NE(addKeyboardShortcut(w, 107, 9), 0);
  addKeyboardShortcut(w, 109, 8);

  const headless::WindowState s = headless::window(w);
  EXPECT_TRUE(s.hasMenu);
  ASSERT_EQ(s.menus.size(), 2u);
  EXPECT_EQ(s.menus[0].title, "Project");
  const std::vector<std::pair<int, std::string>> project = {{1, "Load"}, {10, "Save"}};
  EXPECT_EQ(s.menus[0].items, project);
  EXPECT_EQ(s.menus[1].title, "Effect");
  ASSERT_EQ(s.menus[1].items.size(), 1u);
  EXPECT_EQ(s.menus[1].items[0].first, 3);
  ASSERT_EQ(s.shortcuts.size(), 2u);
  EXPECT_EQ(s.shortcuts[0].virtualKey, 107);
  EXPECT_EQ(s.shortcuts[0].menuId, 9);
  EXPECT_EQ(s.shortcuts[1].virtualKey, 109);
  EXPECT_EQ(s.shortcuts[1].menuId, 8);

  EXPECT_EQ(createMenu(0), 0);
  EXPECT_EQ(createMenu(static_cast<NativeWindow>(w) + 1), 0);
  EXPECT_EQ(addKeyboardShortcut(0, 107, 9), 0);
}

TEST_F(Headless, FailedCreateMenuLeavesNothingToFill) {
  const Window w = openWindow(0, 0, 100, 100, "menus");
  ASSERT_NE(createMenu(windowHandle(w)), 0);
  menuTitle("Kept");
  injectFault(Fault::CreateMenu, 0, 1);
  EXPECT_EQ(createMenu(windowHandle(w)), 0);
  // Neither the failed bar nor the earlier one takes these.
  EXPECT_EQ(menuTitle("Lost"), 0);
  EXPECT_EQ(menuItem(1, "Lost"), 0);
  const headless::WindowState s = headless::window(w);
  ASSERT_EQ(s.menus.size(), 1u);
  EXPECT_EQ(s.menus[0].title, "Kept");
  EXPECT_TRUE(s.menus[0].items.empty());
  EXPECT_EQ(addKeyboardShortcut(w, 107, 9), 1);  // shortcuts need no menu
}

TEST_F(Headless, InjectedFaultsFailTheirOperation) {
  injectFault(Fault::OpenWindow, 1, 1);
  const Window first = openWindow(0, 0, 10, 10, "a");
  EXPECT_NE(first, 0u);
  EXPECT_EQ(openWindow(0, 0, 10, 10, "b"), 0u);
  EXPECT_NE(openWindow(0, 0, 10, 10, "c"), 0u);
  EXPECT_EQ(liveWindowCount(), 2);

  EXPECT_EQ(initMouse(), 1);
  injectFault(Fault::InitMouse);
  EXPECT_EQ(initMouse(), 0);

  injectFault(Fault::CreateMenu);
  EXPECT_EQ(createMenu(windowHandle(first)), 0);
  EXPECT_FALSE(headless::window(first).hasMenu);

  headless::reset();  // forgets the faults
  EXPECT_EQ(initMouse(), 1);
}

// Pixel values that tell their own buffer position apart.
Pixel tag(int x, int y) { return static_cast<Pixel>(0x010000 * (y + 1) + x + 1); }

std::vector<Pixel> taggedBuffer(int w, int h) {
  std::vector<Pixel> p(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * w + x] = tag(x, y);
  return p;
}

TEST_F(Headless, FrameIsTheBufferClippedToTheClientArea) {
  struct Case {
    const char* name;
    bool menu;
    int offX, offY;
  };
  const Case cases[] = {
      {"inside, no menu", false, 2, 1},
      {"below a menu bar", true, 2, 1},
      {"off the top left", true, -2, -3},
      {"past the bottom right", true, 6, 2},
      {"wholly outside", false, 40, 0},
  };
  const int bufW = 5, bufH = 4;
  const std::vector<Pixel> buffer = taggedBuffer(bufW, bufH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Config cfg;
    cfg.menuBarHeight = 2;
    headless::reset(cfg);
    const Window w = openWindow(0, 0, 8, 7, "frame");
    if (c.menu) {
      ASSERT_NE(createMenu(windowHandle(w)), 0);
    }
    ASSERT_TRUE(backendAttachScreen(windowHandle(w), c.offX, c.offY));
    backendWaitForVerticalBlank();
    backendPresent(buffer.data(), bufW, bufH);

    ASSERT_EQ(headless::frames().size(), 1u);
    const headless::Frame& f = headless::frames()[0];
    const int clientH = c.menu ? 5 : 7;
    ASSERT_EQ(f.width, 8);
    ASSERT_EQ(f.height, clientH);
    ASSERT_EQ(f.pixels.size(), 8u * clientH);
    for (int y = 0; y < clientH; ++y)
      for (int x = 0; x < 8; ++x) {
        const int bx = x - c.offX, by = y - c.offY;
        const bool covered = bx >= 0 && bx < bufW && by >= 0 && by < bufH;
        EXPECT_EQ(f.at(x, y), covered ? tag(bx, by) : Pixel{0}) << x << "," << y;
      }
  }
}

TEST_F(Headless, FramesFollowTheWindowAndKeepOnlyTheNewest) {
  headless::Config cfg;
  cfg.maxFrames = 2;
  headless::reset(cfg);
  const Pixel one = 0x112233;
  backendPresent(&one, 1, 1);  // no screen attached: nothing is seen
  EXPECT_EQ(headless::frameCount(), 0u);
  EXPECT_FALSE(backendAttachScreen(0, 0, 0));
  EXPECT_FALSE(backendAttachScreen(999, 0, 0));

  const Window w = openWindow(0, 0, 2, 2, "f");
  ASSERT_TRUE(backendAttachScreen(windowHandle(w), 0, 0));
  for (Pixel p = 1; p <= 3; ++p) backendPresent(&p, 1, 1);
  EXPECT_EQ(headless::frameCount(), 3u);
  ASSERT_EQ(headless::frames().size(), 2u);
  EXPECT_EQ(headless::frames()[0].at(0, 0), 2u);
  EXPECT_EQ(headless::frames()[1].at(0, 0), 3u);

  // A smaller window shows less of the same buffer.
  resizeWindow(w, -65535, -65535, 1, 1);
  const Pixel four[4] = {4, 5, 6, 7};
  backendPresent(four, 2, 2);
  EXPECT_EQ(headless::frames().back().width, 1);
  EXPECT_EQ(headless::frames().back().pixels, std::vector<Pixel>{4});

  closeWindow(w);
  backendPresent(four, 2, 2);
  EXPECT_EQ(headless::frameCount(), 4u);

  cfg.maxFrames = 0;
  headless::reset(cfg);
  const Window w2 = openWindow(0, 0, 2, 2, "g");
  ASSERT_TRUE(backendAttachScreen(windowHandle(w2), 0, 0));
  backendPresent(four, 2, 2);
  EXPECT_EQ(headless::frameCount(), 1u);
  EXPECT_TRUE(headless::frames().empty());
}

TEST_F(Headless, DesktopZeroIsTheConfiguredOne) {
  headless::Config cfg;
  cfg.desktopWidth = 1600;
  cfg.desktopHeight = 900;
  headless::reset(cfg);
  EXPECT_EQ(examineDesktops(), 1);
  EXPECT_EQ(desktopWidth(0), 1600);
  EXPECT_EQ(desktopHeight(0), 900);
  for (int d : {1, -1, 2}) {
    EXPECT_EQ(desktopWidth(d), 0) << d;
    EXPECT_EQ(desktopHeight(d), 0) << d;
  }
}

TEST_F(Headless, CallLogKeepsTheOrderOfCalls) {
  ASSERT_TRUE(platformStartup());
  const Window w = openWindow(0, 0, 10, 10, "log");
  examineMouse();
  closeWindow(w);
  closeAllWindows();
  releaseMouse();
  releaseKeyboard();
  releasePlatformMemory();
  releaseDesktopLibrary();
  const std::vector<std::string> want = {"examineMouse", "closeWindow", "closeAllWindows",
                                         "releaseMouse", "releaseKeyboard",
                                         "releasePlatformMemory", "releaseDesktopLibrary"};
  EXPECT_EQ(headless::callLog(), want);
}

using HeadlessDeathTest = Headless;

TEST_F(HeadlessDeathTest, EndProcessExitsWithTheCodeOrCallsTheHook) {
  EXPECT_EXIT(platformEndProcess(3), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        headless::setExitHook([](int code) { std::_Exit(code + 40); });
        platformEndProcess(2);
      },
      ::testing::ExitedWithCode(42), "");
  // A hook that comes back still ends the process with the code.
  EXPECT_EXIT(
      {
        headless::setExitHook([](int) {});
        platformEndProcess(5);
      },
      ::testing::ExitedWithCode(5), "");
}

}  // namespace
