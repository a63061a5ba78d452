// Windows, menus, events, requesters and mouse. Realised by the window
// system chosen at link time: platform/headless (scripted) or platform/qt.
#pragma once
#include <string>
#include "platform/types.h"

constexpr int kMenuEvent = 13101;
constexpr int kCloseEvent = 16;

Window openWindow(int x, int y, int width, int height, const std::string& title);
NativeWindow windowHandle(Window window);
void closeWindow(Window window);
void closeAllWindows();
// -65535 for x or y keeps that coordinate. Width and height include the menu bar.
void resizeWindow(Window window, int x, int y, int width, int height);
void setWindowTitle(Window window, const std::string& title);

int createMenu(NativeWindow window);
int menuTitle(const std::string& title);
int menuItem(int menuId, const std::string& text);
int addKeyboardShortcut(Window window, int virtualKey, int menuId);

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
