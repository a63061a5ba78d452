// The menu bar being filled, for the desktop window systems: createMenu,
// menuTitle and menuItem (platform/windowing.h) are realised here once, on
// the steps each system takes with its own toolkit (system_menus.h).
// createMenu starts a bar on a window, menuTitle adds a drop-down menu to
// it, menuItem an item to the last menu added. Nothing is filled after a
// failed createMenu, nor into a menu that could not be added.
#pragma once
#include "platform/types.h"

// Stops filling the bar when it belongs to `window` (the window is going
// away); any other window's bar is left being filled.
void forgetMenus(s3d::WindowId window);
