// Scripted window system: one desktop whose size comes from the config.
// There are no further displays and no system library to unload.
#include "platform/desktop.h"
#include "platform/headless/state.h"

using namespace headless;

int examineDesktops() {
  logCall("examineDesktops");
  return 1;
}

int desktopWidth(int desktop) { return desktop == 0 ? state().config.desktopWidth : 0; }

int desktopHeight(int desktop) { return desktop == 0 ? state().config.desktopHeight : 0; }

void releaseDesktopLibrary() { logCall("releaseDesktopLibrary"); }
