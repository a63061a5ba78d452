// Qt window system: pollWindowEvent. Menu actions, keypad shortcuts and
// close requests queue their events (the shared queue,
// platform/shared/desktop_window_system.cpp); polling never
// waits, it only lets Qt handle what is already pending; waitWindowEvent
// sleeps until something arrives or its time is up. An open menu or a
// drag of the window does not hold the call up: Qt runs both without a loop
// of their own, so the program goes on drawing meanwhile.
#include <QCoreApplication>
#include <QTimer>

#include "platform/shared/desktop_window_system.h"
#include "platform/windowing.h"

int pollWindowEvent() {
  if (!windowEventsQueued() && QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  return takeQueuedWindowEvent();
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
