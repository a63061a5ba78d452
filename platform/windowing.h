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
int eventMenuId();

int messageBox(const std::string& title, const std::string& text, int flags);
// Empty text when cancelled. The pattern list is "label|pattern|label|pattern...".
std::string openFileRequester(const std::string& title, const std::string& defaultFile,
                              const std::string& patterns, int position);

int initMouse();
int examineMouse();
void releaseMouse();
void releaseKeyboard();
