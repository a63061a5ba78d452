// Windows, menus, events, requesters and mouse. Realised by the window
// system chosen at link time: platform/headless (scripted), platform/qt
// (Linux) or platform/win32 (Windows).
#pragma once
#include <string>
#include "platform/types.h"

namespace s3d {
// Event codes of pollWindowEvent; 0 is no event, any other code is ignored.
constexpr int MenuEvent = 13101;  // a menu item or shortcut: eventMenuId tells which
constexpr int CloseEvent = 16;    // the user asked to close the window
// Given as x or y to resizeWindow, keeps that coordinate.
constexpr int kKeepPosition = -65535;
}  // namespace s3d

// Width and height are the client area's, below the menu bar: a menu bar
// (createMenu) is added above that area and takes nothing from it.
s3d::WindowId openWindow(int x, int y, int width, int height, const std::string& title);
s3d::NativeWindow windowHandle(s3d::WindowId window);
void closeWindow(s3d::WindowId window);
void closeAllWindows();
// kKeepPosition for x or y keeps that coordinate. Width and height are the
// client area's, below the menu bar, as at openWindow.
void resizeWindow(s3d::WindowId window, int x, int y, int width, int height);
void setWindowTitle(s3d::WindowId window, const std::string& title);
// The largest inside area (below the menu bar, as resizeWindow takes it)
// the window can have without its frame leaving the work area of the
// desktop it is on (the desktop less task bars and panels), in physical
// pixels. False where the window system does not tell.
bool windowRoom(s3d::WindowId window, int& width, int& height);

int createMenu(s3d::NativeWindow window);
int menuTitle(const std::string& title);
int menuItem(int menuId, const std::string& text);
int addKeyboardShortcut(s3d::WindowId window, int virtualKey, int menuId);
// Shows the window's menu item `menuId` with a check mark or without one.
// 0 where the window has no such item.
int checkMenuItem(s3d::WindowId window, int menuId, bool checked);

// Never waits: a queued event, or one handled message's event, or 0.
int pollWindowEvent();
// pollWindowEvent that may wait: gives what pollWindowEvent would give at
// once when that is not 0. Otherwise it blocks the calling thread until a
// message arrives for the thread or `timeoutMilliseconds` (>= 0; 0 is a
// plain poll) have passed, whichever is first, and then gives what one
// pollWindowEvent gives: the event of that message, or 0 (at the timeout,
// or for a message that makes no event, such as a repaint). It never waits
// longer than the timeout, handles messages meanwhile as pollWindowEvent
// does (the window keeps being repainted from the back buffer), and is
// used only where the program draws nothing in between.
// On Win32: MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT,
// MWMO_INPUTAVAILABLE) after an empty poll, then one more poll.
int waitWindowEvent(int timeoutMilliseconds);
int eventMenuId();

int messageBox(const std::string& title, const std::string& text, int flags);
// Empty text when cancelled. The pattern list is "label|pattern|label|pattern...".
std::string openFileRequester(const std::string& title, const std::string& defaultFile,
                              const std::string& patterns, int position);

int initMouse();
int examineMouse();
void releaseMouse();
void releaseKeyboard();
