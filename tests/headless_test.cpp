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

using namespace s3d;

namespace {

// Tests the scripted window system by queueing input, making the ordinary platform calls and
// reading back what was recorded. Events, actions and requester answers are used up in the order
// they were queued, while messages, requester calls, window states, frames and the call log pile
// up until the next reset. That state is shared by the whole process, so a test which needs other
// settings passes a Config to reset before it queues or opens anything.
class Headless : public ::testing::Test {
 protected:
  // Reset on both sides of a test, so neither leftovers from earlier code nor this test's own
  // script and records reach another one.
  void SetUp() override { headless::reset(); }
  void TearDown() override { headless::reset(); }
};

TEST_F(Headless, ScriptIsPlayedInOrderOneEntryPerPoll) {
  headless::Config cfg;
  // The default here is CloseEvent, which could not be told from the queued close below; 0 makes
  // an exhausted script visible.
  cfg.eventWhenScriptEmpty = 0;
  headless::reset(cfg);
  bool ran = false;
  headless::queueMenu(7);
  headless::queueEvent(5);
  // The action runs inside the poll that reaches it, and that poll returns 0. Close is already
  // queued by then, so the menu entry 9 lands behind it and the order is 7, 5, action, close, 9.
  headless::queueAction([&] {
    ran = true;
    headless::queueMenu(9);  // queued from inside an action: goes to the end
  });
  headless::queueClose();

  EXPECT_EQ(pollWindowEvent(), MenuEvent);
  EXPECT_EQ(eventMenuId(), 7);
  EXPECT_EQ(pollWindowEvent(), 5);
  EXPECT_EQ(eventMenuId(), 7);  // only a menu entry changes it
  EXPECT_FALSE(ran);
  EXPECT_EQ(pollWindowEvent(), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(pollWindowEvent(), CloseEvent);
  EXPECT_EQ(pollWindowEvent(), MenuEvent);
  EXPECT_EQ(eventMenuId(), 9);
  EXPECT_EQ(pollWindowEvent(), 0);  // script used up
  EXPECT_EQ(pollWindowEvent(), 0);
}

TEST_F(Headless, EmptyScriptGivesConfiguredEvent) {
  EXPECT_EQ(pollWindowEvent(), CloseEvent);  // the default ends a main loop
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
  // The cancelled request is recorded like the answered one, so both calls count.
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
  // A copy, because the reset that follows empties the record this would otherwise refer to.
  const std::vector<headless::MessageCall> before = headless::messages();
  headless::reset(cfg);
  EXPECT_TRUE(headless::messages().empty());

  ::testing::internal::CaptureStderr();
  messageBox("S3D: Info", "Can not find:\nx.png", 0);
  messageBox("Second", "b", 3);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // One echoed message is title, colon, blank, text and a line end. The line break inside the text
  // goes through unchanged, and the flags are not printed.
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

// What the window system does is in the conformance suite; here only what
// the records keep.
TEST_F(Headless, ClosedWindowKeepsItsLastState) {
  const WindowId w = openWindow(10, 20, 300, 200, "first");
  ASSERT_NE(w, 0u);
  // kKeepPosition holds x at 10 while y moves from 20 to 7, so each coordinate is kept or changed
  // by itself.
  resizeWindow(w, kKeepPosition, 7, 643, 483);
  setWindowTitle(w, "renamed");
  closeWindow(w);
  // Later calls on the closed window change nothing.
  resizeWindow(w, 1, 1, 1, 1);
  setWindowTitle(w, "late");
  const headless::WindowState s = headless::window(w);
  EXPECT_FALSE(s.open);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 7);
  EXPECT_EQ(s.width, 643);
  EXPECT_EQ(s.title, "renamed");
  EXPECT_EQ(headless::mainWindowState().title, "renamed");
}

TEST_F(Headless, UnknownAndStaleWindowHandlesDoNothing) {
  EXPECT_EQ(windowHandle(0), 0u);
  EXPECT_EQ(windowHandle(12345), 0u);
  EXPECT_FALSE(headless::window(0).open);
  EXPECT_FALSE(headless::mainWindowState().open);

  const WindowId old = openWindow(0, 0, 10, 10, "old");
  ASSERT_NE(old, 0u);
  // Drops the open window but does not start the handles over, which is why the next window must
  // get a different one.
  headless::reset();
  EXPECT_EQ(liveWindowCount(), 0);
  const WindowId fresh = openWindow(0, 0, 10, 10, "new");
  EXPECT_NE(fresh, old);  // a handle of an earlier run never comes back
  EXPECT_EQ(windowHandle(old), 0u);
  EXPECT_EQ(headless::mainWindowState().title, "new");

  const WindowId second = openWindow(5, 5, 20, 20, "second");
  closeAllWindows();
  EXPECT_EQ(liveWindowCount(), 0);
  EXPECT_FALSE(headless::window(second).open);
  EXPECT_EQ(headless::mainWindowState().title, "new");  // the first one opened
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

  const WindowId w = openWindow(0, 0, 2, 2, "f");
  ASSERT_TRUE(backendAttachScreen(windowHandle(w), 0, 0));
  // With maxFrames 2, presenting 1, 2 and 3 counts three frames but stores only 2 and 3, oldest
  // first.
  for (Pixel p = 1; p <= 3; ++p) backendPresent(&p, 1, 1);
  EXPECT_EQ(headless::frameCount(), 3u);
  ASSERT_EQ(headless::frames().size(), 2u);
  EXPECT_EQ(headless::frames()[0].at(0, 0), 2u);
  EXPECT_EQ(headless::frames()[1].at(0, 0), 3u);

  // A smaller window shows less of the same buffer.
  resizeWindow(w, kKeepPosition, kKeepPosition, 1, 1);
  const Pixel four[4] = {4, 5, 6, 7};
  // The 2 x 2 buffer is cut to the 1 x 1 window, so of 4, 5, 6, 7 only the top left pixel, 4, is
  // stored.
  backendPresent(four, 2, 2);
  EXPECT_EQ(headless::frames().back().width, 1);
  EXPECT_EQ(headless::frames().back().pixels, std::vector<Pixel>{4});

  closeWindow(w);
  backendPresent(four, 2, 2);
  // Three frames from the loop and one from the smaller window; the present after closeWindow adds
  // none.
  EXPECT_EQ(headless::frameCount(), 4u);

  // With room for no frames they are still counted, so a test can check that something was drawn
  // without storing pixels.
  cfg.maxFrames = 0;
  headless::reset(cfg);
  const WindowId w2 = openWindow(0, 0, 2, 2, "g");
  ASSERT_TRUE(backendAttachScreen(windowHandle(w2), 0, 0));
  backendPresent(four, 2, 2);
  EXPECT_EQ(headless::frameCount(), 1u);
  EXPECT_TRUE(headless::frames().empty());
}

TEST_F(Headless, CallLogKeepsTheOrderOfCalls) {
  ASSERT_TRUE(platformStartup());
  const WindowId w = openWindow(0, 0, 10, 10, "log");
  examineMouse();
  closeWindow(w);
  closeAllWindows();
  releaseMouse();
  releaseKeyboard();
  releasePlatformMemory();
  releaseDesktopLibrary();
  // Neither platformStartup nor openWindow leaves an entry, and closeAllWindows leaves one
  // although the only window was closed before it.
  const std::vector<std::string> want = {"examineMouse", "closeWindow", "closeAllWindows",
                                         "releaseMouse", "releaseKeyboard",
                                         "releasePlatformMemory", "releaseDesktopLibrary"};
  EXPECT_EQ(headless::callLog(), want);
}

using HeadlessDeathTest = Headless;

// EXPECT_EXIT runs its statement in a child process, so the exit hooks set in there never reach
// this process or the tests after it.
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
