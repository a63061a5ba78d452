// What each desktop window system does with its own toolkit to fill a menu
// bar, in its menus.cpp; menu_bar.cpp decides when. Items are plain text:
// no separators, ticks or greyed items; choosing one queues MenuEvent with
// its id.
#pragma once
#include <string>
#include "platform/types.h"

// A new, empty menu bar in the open window `window`, in place of any
// earlier one, and the one the next steps fill; false when it cannot be had.
bool makeMenuBar(s3d::WindowId window);
// A drop-down menu at the end of the bar being filled, and the one the next
// items go to; false when none can be added.
bool addMenuToBar(const std::string& title);
// An item at the end of the menu added last; false when it cannot be added.
bool addItemToMenu(int menuId, const std::string& text);
// Lets go of the bar and menu being filled (their window keeps them).
void forgetMenuBeingFilled();
