// The menu bar being filled: which window it belongs to and how far the
// filling got; the toolkit's objects are the system's (system_menus.h).
#include "platform/shared/menu_bar.h"

#include "platform/faults.h"
#include "platform/shared/system_menus.h"
#include "platform/shared/window_table.h"
#include "platform/windowing.h"

namespace {
s3d::WindowId menuWindow = 0;  // the window whose bar is being filled; 0: none
bool menuAdded = false;        // the last menuTitle since createMenu added a menu
}  // namespace

void forgetMenus(s3d::WindowId window) {
  if (window != menuWindow) return;
  menuWindow = 0;
  menuAdded = false;
  forgetMenuBeingFilled();
}

int createMenu(s3d::NativeWindow native) {
  forgetMenus(menuWindow);
  if (faultFires(s3d::Fault::CreateMenu)) return 0;
  const s3d::WindowId window = windowIdFromNative(native);
  if (window == 0 || !makeMenuBar(window)) return 0;
  menuWindow = window;
  return 1;
}

int menuTitle(const std::string& title) {
  if (menuWindow == 0) return 0;
  menuAdded = addMenuToBar(title);
  return menuAdded ? 1 : 0;
}

int menuItem(int menuId, const std::string& text) {
  if (menuWindow == 0 || !menuAdded) return 0;
  return addItemToMenu(menuId, text) ? 1 : 0;
}
