// The toolkit-free part of the desktop window systems: the event queue,
// the desktop list and the mouse (platform/shared/desktop_window_system.h),
// and the process's problem lines and memory release.
#include "platform/shared/desktop_window_system.h"

#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/faults.h"
#include "platform/platform.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

std::deque<std::pair<int, int>>& queue() {
  static std::deque<std::pair<int, int>> events;  // (code, menu id)
  return events;
}
int lastMenuId = 0;

struct Size {
  int width = 0, height = 0;
};
std::vector<Size> desktops;  // as read by the last examineDesktops

// The program samples the mouse once, before any screen exists, and never
// reads it, so nothing is ever grabbed: the pointer is never hidden or
// confined.
bool mousePrepared = false;

}  // namespace

void queueWindowEvent(int code, int menuId) { queue().emplace_back(code, menuId); }

void clearWindowEvents() {
  queue().clear();
  lastMenuId = 0;
}

bool windowEventsQueued() { return !queue().empty(); }

int takeQueuedWindowEvent() {
  if (queue().empty()) return 0;
  const auto [code, menuId] = queue().front();
  queue().pop_front();
  if (code == MenuEvent) lastMenuId = menuId;
  return code;
}

int eventMenuId() { return lastMenuId; }

void clearDesktops() { desktops.clear(); }

void addDesktop(int width, int height, bool primary) {
  if (primary) desktops.insert(desktops.begin(), Size{width, height});
  else desktops.push_back(Size{width, height});
}

int desktopCount() { return static_cast<int>(desktops.size()); }

int desktopWidth(int desktop) {
  return desktop >= 0 && desktop < static_cast<int>(desktops.size()) ? desktops[desktop].width : 0;
}

int desktopHeight(int desktop) {
  return desktop >= 0 && desktop < static_cast<int>(desktops.size()) ? desktops[desktop].height : 0;
}

void releaseDesktopLibrary() { desktops.clear(); }

int initMouse() {
  if (faultFires(Fault::InitMouse)) return 0;
  mousePrepared = true;
  return 1;
}

// Nothing to sample: no value of the mouse is ever asked for.
int examineMouse() { return mousePrepared ? 1 : 0; }

void releaseMouse() { mousePrepared = false; }

// A GUI process started from the Windows desktop has no standard error
// stream; the line is lost there, as it may be.
void reportProblem(const std::string& text) {
  std::fprintf(stderr, "s3dtool: %s\n", text.c_str());
  std::fflush(stderr);
}

void releasePlatformMemory() { clearWindowEvents(); }
