// Win32 window system: the menu bar. A bar of drop-down menus of plain text
// items; choosing an item sends WM_COMMAND with the item's id, which the
// window turns into MenuEvent. Texts are UTF-8. When each step is taken is
// platform/shared/menu_bar.cpp's.
#include "platform/core/utf8_win32.h"
#include "platform/shared/system_menus.h"
#include "platform/win32/win32_windows.h"

using namespace s3d;

namespace {
WindowId barWindow = 0;  // the window the bar being filled is set in
HMENU currentBar = nullptr;
HMENU currentMenu = nullptr;

void redraw() {
  if (Win32Window* w = win32Window(barWindow); w && w->hwnd) DrawMenuBar(w->hwnd);
}
}  // namespace

void forgetMenuBeingFilled() {
  barWindow = 0;
  currentBar = nullptr;
  currentMenu = nullptr;
}

bool makeMenuBar(WindowId window) {
  Win32Window* w = win32Window(window);
  if (!w || !w->hwnd) return false;
  HMENU bar = CreateMenu();
  if (!bar) return false;
  // The frame grows by the bar's height; the client area keeps its size.
  if (!SetMenu(w->hwnd, bar)) {
    DestroyMenu(bar);
    return false;
  }
  if (w->menuBar) DestroyMenu(w->menuBar);
  w->menuBar = bar;
  barWindow = window;
  currentBar = bar;
  currentMenu = nullptr;
  DrawMenuBar(w->hwnd);
  win32FitFrame(*w);
  return true;
}

bool addMenuToBar(const std::string& title) {
  currentMenu = nullptr;
  if (!currentBar) return false;
  HMENU menu = CreatePopupMenu();
  if (!menu) return false;
  if (!AppendMenuW(currentBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu), widen(title).c_str())) {
    DestroyMenu(menu);
    return false;
  }
  currentMenu = menu;
  redraw();
  // A title may wrap the bar onto another row; the client area keeps its size.
  if (Win32Window* w = win32Window(barWindow)) win32FitFrame(*w);
  return true;
}

bool addItemToMenu(int menuId, const std::string& text) {
  if (!currentMenu) return false;
  if (!AppendMenuW(currentMenu, MF_STRING, static_cast<UINT_PTR>(menuId & 0xFFFF), widen(text).c_str()))
    return false;
  redraw();
  return true;
}

int checkMenuItem(WindowId window, int menuId, bool checked) {
  Win32Window* w = win32Window(window);
  if (!w || !w->menuBar) return 0;
  // By command: the item is found in whichever drop-down menu holds it.
  const DWORD was = CheckMenuItem(w->menuBar, static_cast<UINT>(menuId & 0xFFFF),
                                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  return was == static_cast<DWORD>(-1) ? 0 : 1;
}
