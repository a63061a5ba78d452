// The scripted window system's state, one record for the whole process: its
// windows looked up by handle or token, and its log of calls.
#include "platform/headless/state.h"

#include <cstdint>
#include <string>

namespace headless {

State& state() {
  static State s;
  return s;
}

HandleTable<LiveWindow>& liveWindows() {
  // Kept across resets so a handle from an earlier run never names a new window.
  static HandleTable<LiveWindow> table(HandleKind::Window);
  return table;
}

void logCall(const char* name) {
  State& s = state();
  s.callLog.emplace_back(name);
  if (s.callObserver) s.callObserver(std::string(name));
}

WindowRecord* liveRecord(s3d::WindowId handle) {
  const LiveWindow* live = liveWindows().get(handle);
  if (!live) return nullptr;
  return &state().windows[live->record];
}

s3d::WindowId windowFromNative(s3d::NativeWindow native) {
  // The token is the handle value itself; anything wider is no window.
  if (native == 0 || native > UINT32_MAX) return 0;
  const s3d::WindowId handle = static_cast<s3d::WindowId>(native);
  return liveRecord(handle) ? handle : 0;
}

}  // namespace headless
