// Desktop geometry, in physical pixels; desktop 0 is the primary display.
#pragma once

int examineDesktops();
int desktopWidth(int desktop);
int desktopHeight(int desktop);
// Unloads whatever the desktop queries loaded (releaseAll's last step).
void releaseDesktopLibrary();
