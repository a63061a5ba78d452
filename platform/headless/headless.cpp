// Scripted window system: the control side (reset, scripts, records) used by
// tests and tools. Cannot drive anything asynchronously: every scripted
// answer is consumed by the program's own calls, on its own thread.
#include <utility>
#include "platform/faults.h"
#include "platform/headless/headless.h"
#include "platform/headless/state.h"

namespace headless {

void reset(const Config& config) {
  liveWindows().clear();
  clearFaults();
  // Made whole before it replaces the old one: GCC 12 at -O3 took the
  // config of an empty State, overwritten at once, for one it might destroy
  // unset.
  State fresh;
  fresh.config = config;
  state() = std::move(fresh);
}

const Config& config() { return state().config; }

void queueMenu(int menuId) {
  ScriptEntry e;
  e.kind = ScriptEntry::Kind::Menu;
  e.value = menuId;
  state().script.push_back(std::move(e));
}

void queueClose() {
  ScriptEntry e;
  e.kind = ScriptEntry::Kind::Close;
  state().script.push_back(std::move(e));
}

void queueEvent(int code) {
  ScriptEntry e;
  e.kind = ScriptEntry::Kind::Code;
  e.value = code;
  state().script.push_back(std::move(e));
}

void queueAction(std::function<void()> action) {
  ScriptEntry e;
  e.kind = ScriptEntry::Kind::Action;
  e.action = std::move(action);
  state().script.push_back(std::move(e));
}

void queueRequesterAnswer(const std::string& path) { state().requesterAnswers.push_back(path); }

const std::vector<int>& eventWaits() { return state().waits; }
const std::vector<RequesterCall>& requesterCalls() { return state().requesterCalls; }
const std::vector<MessageCall>& messages() { return state().messages; }
const std::vector<std::string>& problems() { return state().problems; }
const std::vector<Frame>& frames() { return state().frames; }
std::uint64_t frameCount() { return state().frameCount; }

void stallDisplay(int refreshes) { state().stall += refreshes > 0 ? refreshes : 0; }
const std::vector<std::string>& callLog() { return state().callLog; }

void setCallObserver(std::function<void(const std::string&)> observer) {
  state().callObserver = std::move(observer);
}

void setExitHook(std::function<void(int)> hook) { state().exitHook = std::move(hook); }

WindowState window(s3d::WindowId handle) {
  if (handle == 0) return WindowState{};
  for (const WindowRecord& r : state().windows)
    if (r.handle == handle) return r.state;
  return WindowState{};
}

WindowState mainWindowState() {
  const State& s = state();
  return s.windows.empty() ? WindowState{} : s.windows.front().state;
}
}  // namespace headless
