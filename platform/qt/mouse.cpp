// Qt window system: mouse input. The program samples the mouse once, before
// any screen exists, and never reads it, so nothing is ever grabbed: the
// pointer is never hidden or confined.
#include "platform/faults.h"
#include "platform/windowing.h"

namespace {
bool mousePrepared = false;
}

int initMouse() {
  if (faultFires(Fault::InitMouse)) return 0;
  mousePrepared = true;
  return 1;
}

// Nothing to sample: no value of the mouse is ever asked for.
int examineMouse() { return mousePrepared ? 1 : 0; }

void releaseMouse() { mousePrepared = false; }
