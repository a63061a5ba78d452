// The read-back adapter of the window-system conformance suite: what the
// suite needs beyond the seam to see what a window system shows and to act
// as its user. Each test program links one realisation of these functions
// beside its window system (headless_probe.cpp, tests/qt/qt_probe.cpp, and
// one per further window system), the way the program links one window
// system. Sizes and positions are physical pixels.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace probe {

// Short name of the window system, for messages.
const char* name();

// A fresh window system between tests: no window, no queued event, no
// scripted answer, no fault, no screen, no sprite or quad.
void reset();
// Lets the window system work until the condition holds; false when it
// never does within a generous bound (this bounds a hang, it measures
// nothing).
bool settle(const std::function<bool()>& condition);

struct WindowShown {
  bool open = false;
  std::string title;
  int x = 0, y = 0;           // the outer corner
  int width = 0, height = 0;  // the client area below the menu bar
  int menuBar = 0;            // rows of the menu bar above it, 0 without one
};
WindowShown windowShown(s3d::WindowId window);

struct MenuShown {
  std::string title;
  std::vector<std::string> items;
  std::vector<std::string> checked;  // the items shown with a check mark
};
// The window's menu bar as shown, in order; empty without one.
std::vector<MenuShown> menusShown(s3d::WindowId window);

// Acts as the user: chooses item `item` of drop-down menu `menu`; asks to
// close the window (its close box); presses and releases the numeric
// keypad key with this virtual key while the window is the active one.
void chooseMenuItem(s3d::WindowId window, int menu, int item);
void askToClose(s3d::WindowId window);
void pressKeypadKey(s3d::WindowId window, int virtualKey);

// Answers the next box the program opens: a file requester gives `path`
// (empty text cancels it), a message box is confirmed.
void answerNextRequester(const std::string& path);
struct MessageShown {
  std::string title, text;
};
MessageShown lastMessageShown();
struct FileRequesterShown {
  std::string title;
  std::string folder;  // where it starts
  std::string name;    // the preset file name
};
FileRequesterShown lastFileRequesterShown();

struct Picture {
  int width = 0, height = 0;
  std::vector<s3d::Pixel> pixels;  // XRGB, row stride = width
  s3d::Pixel at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// The window's client area below the menu bar as shown now.
Picture clientAreaShown(s3d::WindowId window);
// Makes the window system draw the area afresh, as when it is uncovered;
// false when this window system never does (nothing ever covers it).
bool repaint(s3d::WindowId window);

// The primary display's size as the system has it.
int primaryDesktopWidth();
int primaryDesktopHeight();

}  // namespace probe
