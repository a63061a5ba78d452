// Scripted window system: the keyboard and the mouse. There is no pointer to
// sample or confine and no key to press; shortcuts are recorded on their
// window (a test queues the menu event a key would give), the other calls
// are only recorded, and initMouse fails only when a test injects the fault.
#include "platform/faults.h"
#include "platform/headless/state.h"
#include "platform/windowing.h"

using namespace s3d;

using namespace headless;

int initMouse() { return faultFires(Fault::InitMouse) ? 0 : 1; }

int examineMouse() {
  logCall("examineMouse");
  return 1;
}

void releaseMouse() { logCall("releaseMouse"); }

void releaseKeyboard() { logCall("releaseKeyboard"); }

int addKeyboardShortcut(WindowId window, int virtualKey, int menuId) {
  logCall("addKeyboardShortcut");
  WindowRecord* r = liveRecord(window);
  if (!r) return 0;
  r->state.shortcuts.push_back(Shortcut{virtualKey, menuId});
  return 1;
}
