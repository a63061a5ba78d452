// Win32 window system: the menu bar. A bar of drop-down menus of plain text
// items; choosing an item sends WM_COMMAND with the item's id, which the
// window turns into MenuEvent. No separators, ticks or greyed items. Texts
// are UTF-8.
#include "platform/core/utf8_win32.h"
#include "platform/faults.h"
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {
// What menuTitle and menuItem fill; nothing after a failed createMenu.
WindowId menuWindow = 0;
HMENU currentBar = nullptr;
HMENU currentMenu = nullptr;

void redraw() {
  if (Win32Window* w = win32Window(menuWindow); w && w->hwnd) DrawMenuBar(w->hwnd);
}
}  // namespace

void win32ForgetMenus(WindowId window) {
  if (window != menuWindow) return;
  menuWindow = 0;
  currentBar = nullptr;
  currentMenu = nullptr;
}

int createMenu(NativeWindow native) {
  win32ForgetMenus(menuWindow);
  if (faultFires(Fault::CreateMenu)) return 0;
  Win32Window* w = win32WindowFromNative(native);
  if (!w || !w->hwnd) return 0;
  HMENU bar = CreateMenu();
  if (!bar) return 0;
  // The bar takes its height from the inside area; the frame keeps its size.
  if (!SetMenu(w->hwnd, bar)) {
    DestroyMenu(bar);
    return 0;
  }
  if (w->menuBar) DestroyMenu(w->menuBar);
  w->menuBar = bar;
  menuWindow = w->handle;
  currentBar = bar;
  DrawMenuBar(w->hwnd);
  return 1;
}

int menuTitle(const std::string& title) {
  if (!currentBar) return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  if (!AppendMenuW(currentBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu), widen(title).c_str())) {
    DestroyMenu(menu);
    return 0;
  }
  currentMenu = menu;
  redraw();
  return 1;
}

int menuItem(int menuId, const std::string& text) {
  if (!currentMenu) return 0;
  if (!AppendMenuW(currentMenu, MF_STRING, static_cast<UINT_PTR>(menuId & 0xFFFF), widen(text).c_str())) return 0;
  redraw();
  return 1;
}
