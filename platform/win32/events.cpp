// Win32 window system: the event queue behind pollWindowEvent. The window
// procedure queues menu commands, shortcuts and close requests; polling
// never waits: it takes at most one message from the thread's queue,
// applies the active window's shortcuts to it and dispatches it. An open
// menu or a drag of the window runs the system's own loop inside the
// dispatch, so the call returns only when that ends. waitWindowEvent
// sleeps until a message comes or the time is up.
#include <deque>
#include <utility>

#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

namespace {
std::deque<std::pair<int, int>>& queue() {
  static std::deque<std::pair<int, int>> events;  // (code, menu id)
  return events;
}
int lastMenuId = 0;

void handleOneMessage() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
  if (msg.message == WM_QUIT) return;
  Win32Window* w = win32WindowFromHwnd(msg.hwnd);
  if (w && w->accelerators && GetActiveWindow() == w->hwnd &&
      TranslateAcceleratorA(w->hwnd, w->accelerators, &msg))
    return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}
}  // namespace

void win32QueueEvent(int code, int menuId) { queue().emplace_back(code, menuId); }

void win32ClearEvents() {
  queue().clear();
  lastMenuId = 0;
}

int pollWindowEvent() {
  if (queue().empty()) handleOneMessage();
  if (queue().empty()) return 0;
  const auto [code, menuId] = queue().front();
  queue().pop_front();
  if (code == MenuEvent) lastMenuId = menuId;
  return code;
}

int waitWindowEvent(int timeoutMilliseconds) {
  if (const int event = pollWindowEvent()) return event;
  if (timeoutMilliseconds <= 0) return 0;
  // Returns as soon as anything is in the queue, also what was there but
  // already looked at.
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeoutMilliseconds), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
  return pollWindowEvent();
}

int eventMenuId() { return lastMenuId; }
