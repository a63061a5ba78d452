// Scripted window system: windows (open, close, move, size, title) as plain
// records. There is no real frame: the size asked for is the client area
// below the menu bar, and nothing is ever drawn on a desktop.
#include <memory>
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/headless/state.h"
#include "platform/windowing.h"

using namespace s3d;

using namespace headless;

namespace {
// A window cannot be smaller than nothing.
int nonNegative(int v) { return v < 0 ? 0 : v; }
}  // namespace

WindowId openWindow(int x, int y, int width, int height, const std::string& title) {
  if (faultFires(Fault::OpenWindow)) return 0;
  State& s = state();
  auto live = std::make_unique<LiveWindow>();
  live->record = s.windows.size();
  const WindowId handle = liveWindows().add(std::move(live));
  if (handle == 0) return 0;
  WindowRecord r;
  r.handle = handle;
  r.state.open = true;
  r.state.x = x;
  r.state.y = y;
  r.state.width = nonNegative(width);
  r.state.height = nonNegative(height);
  r.state.title = title;
  s.windows.push_back(std::move(r));
  return handle;
}

NativeWindow windowHandle(WindowId window) {
  return liveRecord(window) ? static_cast<NativeWindow>(window) : 0;
}

namespace {
void destroy(WindowId window) {
  WindowRecord* r = liveRecord(window);
  if (!r) return;
  r->state.open = false;
  State& s = state();
  if (s.menuOpen && &s.windows[s.menuRecord] == r) s.menuOpen = false;
  if (s.screenWindow == window) s.screenWindow = 0;
  liveWindows().remove(window);
}
}  // namespace

void closeWindow(WindowId window) {
  logCall("closeWindow");
  destroy(window);
}

void closeAllWindows() {
  logCall("closeAllWindows");
  std::vector<WindowId> open;
  liveWindows().forEach([&](Handle h, LiveWindow*) { open.push_back(h); });
  for (WindowId w : open) destroy(w);
}

void resizeWindow(WindowId window, int x, int y, int width, int height) {
  logCall("resizeWindow");
  WindowRecord* r = liveRecord(window);
  if (!r) return;
  if (x != kKeepPosition) r->state.x = x;
  if (y != kKeepPosition) r->state.y = y;
  r->state.width = nonNegative(width);
  r->state.height = nonNegative(height);
}

// The scripted desktop has no frames and no panels: all of it, less the
// menu bar.
bool windowRoom(WindowId window, int& width, int& height) {
  logCall("windowRoom");
  if (!liveRecord(window)) return false;
  width = headless::config().desktopWidth;
  height = headless::config().desktopHeight - headless::config().menuBarHeight;
  return width > 0 && height > 0;
}

void setWindowTitle(WindowId window, const std::string& title) {
  logCall("setWindowTitle");
  if (WindowRecord* r = liveRecord(window)) r->state.title = title;
}

int liveWindowCount() { return liveWindows().live(); }
