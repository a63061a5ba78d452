// Scripted window system: mouse and keyboard devices. There is no pointer to
// sample or confine; the calls are only recorded, and initMouse fails only
// when a test injects the fault.
#include "platform/faults.h"
#include "platform/headless/state.h"
#include "platform/windowing.h"

using namespace headless;

int initMouse() { return faultFires(Fault::InitMouse) ? 0 : 1; }

int examineMouse() {
  logCall("examineMouse");
  return 1;
}

void releaseMouse() { logCall("releaseMouse"); }

void releaseKeyboard() { logCall("releaseKeyboard"); }
