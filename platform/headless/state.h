// Internal state of the scripted window system, shared by its files. One
// single-threaded record; reset() brings it back to a fresh run except for
// the window table, whose handles must stay unique across runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "platform/core/handles.h"
#include "platform/headless/headless.h"

namespace headless {


// One entry of the event script.
struct ScriptEntry {
  enum class Kind { Menu, Close, Code, Action } kind = Kind::Code;
  int value = 0;  // menu id or event code
  std::function<void()> action;
};

// A live window points at its record; records outlive the window so tests
// can look at a closed one.
struct LiveWindow {
  std::size_t record = 0;
};

struct WindowRecord {
  s3d::WindowId handle = 0;
  WindowState state;
};

struct State {
  Config config;
  std::deque<ScriptEntry> script;
  int lastMenuId = 0;
  std::vector<int> waits;  // timeouts given to waitWindowEvent

  std::deque<std::string> requesterAnswers;
  std::vector<RequesterCall> requesterCalls;
  std::vector<MessageCall> messages;
  std::vector<std::string> problems;

  std::vector<Frame> frames;
  std::uint64_t frameCount = 0;

  // The simulated display: the last refresh a present landed on (-1 none)
  // and the refreshes the next present is to miss.
  std::int64_t lastRefresh = -1;
  int stall = 0;

  std::vector<WindowRecord> windows;  // every window opened since reset, in order
  // Record index of the window whose menu bar menuTitle/menuItem fill;
  // none after a failed createMenu.
  bool menuOpen = false;
  std::size_t menuRecord = 0;

  // The window the screen is shown in, and the buffer's offset in it.
  s3d::WindowId screenWindow = 0;
  int screenX = 0, screenY = 0;

  std::vector<std::string> callLog;
  std::function<void(const std::string&)> callObserver;
  std::function<void(int)> exitHook;
};

State& state();
HandleTable<LiveWindow>& liveWindows();

// The record of a live window, nullptr for 0, an unknown or a closed handle.
WindowRecord* liveRecord(s3d::WindowId handle);
// The live window whose native token this is, 0 when none.
s3d::WindowId windowFromNative(s3d::NativeWindow native);

void logCall(const char* name);

}  // namespace headless
