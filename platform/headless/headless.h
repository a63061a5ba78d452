// Control of the scripted window system, for tests and tools. Everything the
// program does through the window, menu, event, requester, desktop and mouse
// operations is recorded here, and every answer it gets is scripted here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "platform/types.h"
#include "platform/windowing.h"

namespace headless {


struct Config {
  int desktopWidth = 1920;
  int desktopHeight = 1080;
  // Height of the menu bar a window that has one shows above its client
  // area (the client area keeps the size asked for).
  int menuBarHeight = 0;
  // Frames kept in frames(); older ones are dropped first. 0 keeps none.
  std::size_t maxFrames = 64;
  // What pollWindowEvent gives once the script is used up.
  int eventWhenScriptEmpty = s3d::CloseEvent;
  // Messages are also written to standard error, one line per box.
  bool echoMessages = false;
  // The name echoed problems are written under (the tool's own).
  std::string programName = "s3dframes";
  // A simulated display behind the window: its refresh period in clock
  // ticks. A present waits for the next refresh not yet taken, as a swap
  // with the vertical blank does, and tells the flip recorder which one
  // it was. 0: no display, presents return at once and tell nothing.
  std::int64_t refreshTicks = 0;
};

// Forgets every window, script, record, fault and the exit hook; the
// platform objects of the core (sprites, quads, files) are not touched.
// Window handles of earlier runs stay invalid. Call before each run.
void reset(const Config& config = Config{});
const Config& config();

// The event script, consumed one entry per pollWindowEvent.
void queueMenu(int menuId);   // gives MenuEvent; eventMenuId() then gives menuId
void queueClose();            // gives CloseEvent
void queueEvent(int code);    // any other event code
// Runs the action when polled, then gives 0: lets a test look at or change
// things between two loop iterations.
void queueAction(std::function<void()> action);

// The timeout of every waitWindowEvent call since reset, in order; each such
// call also takes the next script entry, as pollWindowEvent does.
const std::vector<int>& eventWaits();

// Scripted answers of openFileRequester, consumed in order; when none is
// left the requester is cancelled (gives empty text).
void queueRequesterAnswer(const std::string& path);
struct RequesterCall {
  std::string title, defaultFile, patterns;
  int position = 0;
};
const std::vector<RequesterCall>& requesterCalls();

struct MessageCall {
  std::string title, text;
  int flags = 0;
};
const std::vector<MessageCall>& messages();
// Texts given to reportProblem, in order (written to standard error only
// with echoMessages).
const std::vector<std::string>& problems();

// A presented frame as the window showed it: the back buffer clipped to the
// client area below the menu bar.
struct Frame {
  int width = 0, height = 0;
  std::vector<s3d::Pixel> pixels;  // XRGB, row stride = width
  s3d::WindowId window = 0;   // the window it was shown in
  s3d::Pixel at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
const std::vector<Frame>& frames();
// Every frame ever presented since reset, including those dropped from frames().
std::uint64_t frameCount();
// The simulated display misses this many refreshes before it shows the
// next present (a stalled driver or compositor).
void stallDisplay(int refreshes);

struct MenuEntry {
  std::string title;                            // the drop-down menu's title
  std::vector<std::pair<int, std::string>> items;  // (MenuId, text)
  std::vector<int> checked;                        // the MenuIds shown checked
};
struct Shortcut {
  int virtualKey = 0, menuId = 0;
};
struct WindowState {
  bool open = false;
  // width x height is the client area below the menu bar, the size asked
  // for; a menu bar (config().menuBarHeight rows) sits above it.
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;
  bool hasMenu = false;
  std::vector<MenuEntry> menus;
  std::vector<Shortcut> shortcuts;
};
// The state of a window by handle (closed windows keep their last state).
WindowState window(s3d::WindowId handle);
// The main window: the first one opened since reset (a closed default when none).
WindowState mainWindowState();

// Calls made to operations whose result is not looked at, in order, by name,
// for order checks: closeWindow, closeAllWindows, resizeWindow,
// setWindowTitle, menuTitle, menuItem, addKeyboardShortcut, messageBox,
// examineMouse, releaseMouse, releaseKeyboard, examineDesktops,
// releaseDesktopLibrary, backendDetachScreen, releasePlatformMemory,
// platformEndProcess.
const std::vector<std::string>& callLog();
// Called with each name as it goes into the call log, before the call does
// its work, so a test can see what is still alive at each step. reset()
// clears it.
void setCallObserver(std::function<void(const std::string& name)> observer);

// With the hook set, platformEndProcess calls it with the exit code instead
// of ending the process; the hook must not return (a test exits the child
// process in it). reset() clears it.
void setExitHook(std::function<void(int)> hook);

}  // namespace headless
