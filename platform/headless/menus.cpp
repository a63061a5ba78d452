// Scripted window system: menu bars and drop-down menus, recorded on the
// window they belong to. Nothing can be chosen by a user here; a test
// queues the menu event it wants instead (queueMenu).
#include <algorithm>

#include "platform/faults.h"
#include "platform/headless/state.h"
#include "platform/windowing.h"

using namespace s3d;

using namespace headless;

int createMenu(NativeWindow window) {
  State& s = state();
  // A failed call leaves no menu bar to fill, not even an older one.
  s.menuOpen = false;
  if (faultFires(Fault::CreateMenu)) return 0;
  const WindowId handle = windowFromNative(window);
  if (handle == 0) return 0;
  const LiveWindow* live = liveWindows().get(handle);
  WindowRecord& r = s.windows[live->record];
  r.state.hasMenu = true;
  r.state.menus.clear();  // a new bar replaces the old one
  s.menuOpen = true;
  s.menuRecord = live->record;
  return 1;
}

int menuTitle(const std::string& title) {
  logCall("menuTitle");
  State& s = state();
  if (!s.menuOpen) return 0;
  MenuEntry m;
  m.title = title;
  s.windows[s.menuRecord].state.menus.push_back(std::move(m));
  return 1;
}

int checkMenuItem(WindowId window, int menuId, bool checked) {
  logCall("checkMenuItem");
  const LiveWindow* live = liveWindows().get(window);
  if (!live) return 0;
  for (MenuEntry& m : state().windows[live->record].state.menus)
    for (const auto& item : m.items) {
      if (item.first != menuId) continue;
      m.checked.erase(std::remove(m.checked.begin(), m.checked.end(), menuId), m.checked.end());
      if (checked) m.checked.push_back(menuId);
      return 1;
    }
  return 0;
}

int menuItem(int menuId, const std::string& text) {
  logCall("menuItem");
  State& s = state();
  if (!s.menuOpen) return 0;
  auto& menus = s.windows[s.menuRecord].state.menus;
  if (menus.empty()) return 0;  // an item needs a drop-down menu to go in
  menus.back().items.emplace_back(menuId, text);
  return 1;
}
