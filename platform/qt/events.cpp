// Qt window system: the event queue behind pollWindowEvent. Menu actions,
// keypad shortcuts and close requests queue their events; polling never
// waits, it only lets Qt handle what is already pending; waitWindowEvent
// sleeps until something arrives or its time is up. An open menu or a
// drag of the window does not hold the call up: Qt runs both without a loop
// of their own, so the program goes on drawing meanwhile.
#include <QCoreApplication>
#include <QTimer>
#include <deque>
#include <utility>

#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {
std::deque<std::pair<int, int>>& queue() {
  static std::deque<std::pair<int, int>> events;  // (code, menu id)
  return events;
}
int lastMenuId = 0;
}  // namespace

void qtQueueEvent(int code, int menuId) { queue().emplace_back(code, menuId); }

void qtClearEvents() {
  queue().clear();
  lastMenuId = 0;
}

int pollWindowEvent() {
  if (queue().empty() && QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (queue().empty()) return 0;
  const auto [code, menuId] = queue().front();
  queue().pop_front();
  if (code == MenuEvent) lastMenuId = menuId;
  return code;
}

int waitWindowEvent(int timeoutMilliseconds) {
  const int event = pollWindowEvent();
  if (event != 0 || timeoutMilliseconds <= 0 || !QCoreApplication::instance()) return event;
  // Sleeps in the event dispatcher until something arrives; the timer is
  // what arrives when nothing else does.
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(timeoutMilliseconds);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  timer.stop();
  return pollWindowEvent();
}

int eventMenuId() { return lastMenuId; }
