// Win32 window system: pollWindowEvent. The window procedure queues menu
// commands, shortcuts and close requests (the shared queue,
// platform/shared/desktop_window_system.cpp); polling never waits: it takes at most one message from the thread's queue,
// applies the active window's shortcuts to it and dispatches it. An open
// menu or a drag of the window runs the system's own loop inside the
// dispatch, so the call returns only when that ends. waitWindowEvent
// sleeps until a message comes or the time is up.
#include "platform/shared/desktop_window_system.h"
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

namespace {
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

int pollWindowEvent() {
  if (!windowEventsQueued()) handleOneMessage();
  return takeQueuedWindowEvent();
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
