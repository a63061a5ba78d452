// Helpers shared by the Qt tests: a fixture that leaves no window, fault or
// event behind, and ways to wait for Qt and to read what a window shows.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <functional>

#include "platform/backend.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/platform.h"
#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

// Lets Qt work until the condition holds; false when it never does within a
// generous bound (this bounds a hang, it does not measure speed).
inline bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Empties the event queue through pollWindowEvent, giving the codes seen.
inline std::vector<int> drainEvents() {
  std::vector<int> codes;
  for (int code; (code = pollWindowEvent()) != 0;) codes.push_back(code);
  return codes;
}

// What the window shows, as the window system has it, in physical pixels.
inline QImage shownImage(QMainWindow* frame) {
  QScreen* screen = frame->screen();
  return screen->grabWindow(frame->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

inline bool activate(QMainWindow* frame) {
  frame->activateWindow();
  return waitFor([&] { return QApplication::activeWindow() == frame; });
}

// No window, screen, core object, fault or event left from before.
inline void resetQt() {
  resetCore();
  backendDetachScreen();
  closeAllWindows();
  clearFaults();
  drainEvents();
}

class QtTest : public ::testing::Test {
 protected:
  void SetUp() override { resetQt(); }
  void TearDown() override { resetQt(); }
};
