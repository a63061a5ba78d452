// Win32 window system: keyboard shortcuts and mouse. A shortcut is an entry
// of the window's accelerator table: the virtual key with no Shift, Ctrl or
// Alt gives WM_COMMAND with the menu id, once per press and once per
// automatic repeat, while the window is active. The keypad's plus and
// minus are keys of their own (VK_ADD, VK_SUBTRACT), so the main
// keyboard's minus never fires them. The mouse, never read, is the shared
// one (platform/shared/desktop_window_system.cpp).
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

using namespace s3d;

int addKeyboardShortcut(WindowId window, int virtualKey, int menuId) {
  Win32Window* w = win32Window(window);
  if (!w || virtualKey <= 0 || virtualKey > 254) return 0;
  std::vector<ACCEL> keys = w->shortcuts;
  keys.push_back(ACCEL{FVIRTKEY, static_cast<WORD>(virtualKey), static_cast<WORD>(menuId & 0xFFFF)});
  HACCEL table = CreateAcceleratorTableA(keys.data(), static_cast<int>(keys.size()));
  if (!table) return 0;
  if (w->accelerators) DestroyAcceleratorTable(w->accelerators);
  w->accelerators = table;
  w->shortcuts = std::move(keys);
  return 1;
}

void releaseKeyboard() {}
