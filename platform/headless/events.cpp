// Scripted window system: events. pollWindowEvent never waits; it plays the
// script queued by the test, one entry per call. There is no real message
// queue, so nothing arrives that the script did not put there.
#include <utility>
#include "platform/headless/state.h"
#include "platform/windowing.h"

using namespace s3d;

using namespace headless;

int pollWindowEvent() {
  State& s = state();
  if (s.script.empty()) return s.config.eventWhenScriptEmpty;
  ScriptEntry e = std::move(s.script.front());
  s.script.pop_front();
  switch (e.kind) {
    case ScriptEntry::Kind::Menu:
      s.lastMenuId = e.value;
      return MenuEvent;
    case ScriptEntry::Kind::Close:
      return CloseEvent;
    case ScriptEntry::Kind::Code:
      return e.value;
    case ScriptEntry::Kind::Action:
      // The entry is off the script before it runs, so the action may queue more.
      if (e.action) e.action();
      return 0;
  }
  return 0;
}

// There is nothing to wait for: the script is all there is. The timeout is
// recorded, so tests can see where the loop would have waited.
int waitWindowEvent(int timeoutMilliseconds) {
  state().waits.push_back(timeoutMilliseconds);
  return pollWindowEvent();
}

int eventMenuId() { return state().lastMenuId; }
