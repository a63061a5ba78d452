// The conformance suite's probe on the scripted window system: what a
// window "shows" is its record, the user's acts are script entries.
#include <algorithm>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/conformance/probe.h"

using namespace s3d;

namespace probe {

const char* name() { return "headless"; }

void reset() {
  resetCore();
  headless::Config config;
  config.menuBarHeight = 20;      // so a menu bar has a height, as on a real desktop
  config.eventWhenScriptEmpty = 0;  // nothing pending, as on a real desktop
  headless::reset(config);
}

bool settle(const std::function<bool()>& condition) { return condition(); }

WindowShown windowShown(WindowId window) {
  const headless::WindowState s = headless::window(window);
  return WindowShown{s.open, s.title, s.x, s.y, s.width, s.height, s.hasMenu ? headless::config().menuBarHeight : 0};
}

std::vector<MenuShown> menusShown(WindowId window) {
  std::vector<MenuShown> shown;
  for (const headless::MenuEntry& m : headless::window(window).menus) {
    MenuShown s{m.title, {}, {}};
    for (const auto& item : m.items) {
      s.items.push_back(item.second);
      if (std::find(m.checked.begin(), m.checked.end(), item.first) != m.checked.end()) s.checked.push_back(item.second);
    }
    shown.push_back(s);
  }
  return shown;
}

void chooseMenuItem(WindowId window, int menu, int item) {
  headless::queueMenu(headless::window(window).menus.at(menu).items.at(item).first);
}

void askToClose(WindowId) { headless::queueClose(); }

// The keyboard of the scripted system is the window's shortcut table.
void pressKeypadKey(WindowId window, int virtualKey) {
  for (const headless::Shortcut& s : headless::window(window).shortcuts)
    if (s.virtualKey == virtualKey) {
      headless::queueMenu(s.menuId);
      return;
    }
}

void answerNextRequester(const std::string& path) {
  if (!path.empty()) headless::queueRequesterAnswer(path);
}

MessageShown lastMessageShown() {
  const auto& m = headless::messages();
  return m.empty() ? MessageShown{} : MessageShown{m.back().title, m.back().text};
}

FileRequesterShown lastFileRequesterShown() {
  const auto& calls = headless::requesterCalls();
  if (calls.empty()) return {};
  const std::string& file = calls.back().defaultFile;
  const std::size_t cut = file.rfind(kPathSeparator);
  if (cut == std::string::npos) return {calls.back().title, "", file};
  return {calls.back().title, file.substr(0, cut), file.substr(cut + 1)};
}

Picture clientAreaShown(WindowId window) {
  const headless::WindowState s = headless::window(window);
  Picture p;
  // The last frame shows in the window it went to; a window the screen has
  // moved away from is black, as on a display.
  if (!headless::frames().empty() && headless::frames().back().window == window) {
    const headless::Frame& f = headless::frames().back();
    p.width = f.width;
    p.height = f.height;
    p.pixels = f.pixels;
    return p;
  }
  // Nothing presented to it, or the screen has moved on: the area is black.
  p.width = s.width;
  p.height = s.height;
  p.pixels.assign(static_cast<std::size_t>(p.width) * std::max(p.height, 0), 0);
  return p;
}

bool repaint(WindowId) { return false; }

int primaryDesktopWidth() { return headless::config().desktopWidth; }
int primaryDesktopHeight() { return headless::config().desktopHeight; }

}  // namespace probe
