// Qt window system: the process. platformStartup makes the application
// object (Qt reads no command-line arguments of ours); platformEndProcess
// closes what is left, tears Qt down and exits with the code. Without a
// display and without QT_QPA_PLATFORM, start-up says so and fails instead
// of letting Qt abort, and so does a display that cannot be reached.
#include <QApplication>
#include <QSurfaceFormat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/flip_report.h"
#include "platform/flip_timing.h"
#include "platform/platform.h"
#include "platform/qt/input.h"
#include "platform/qt/present_feedback.h"
#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

namespace {
QApplication* ownApplication = nullptr;

bool displayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}
// On a Wayland session Qt's Wayland platform, falling back to X11 where it
// cannot be used (no plugin, no compositor); a platform given is kept.
void chooseWaylandOnWaylandSession() {
  const char* given = std::getenv("QT_QPA_PLATFORM");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((given && *given) || !wayland || !*wayland) return;
  const char* x11 = std::getenv("DISPLAY");
  qputenv("QT_QPA_PLATFORM", x11 && *x11 ? "wayland;xcb" : "wayland");
}
}  // namespace

// While the application object is made, Qt's messages are held back: when
// no window system can be reached (a display that is set but not there, no
// authorisation), Qt ends the process with a fatal message. That fatal
// message becomes our one line and exit code 1, as for no display at all;
// otherwise the held messages are written afterwards, as Qt would have.
QtMessageHandler qtHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    heldMessages.emplace_back(type, qFormatLogMessage(type, context, text));
    return;
  }
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "s3dtool: cannot reach the display %s(check DISPLAY, XAUTHORITY or QT_QPA_PLATFORM)\n",
               display && *display ? (std::string(display) + " ").c_str() : "");
  std::fflush(stderr);
  std::_Exit(1);
}

void releaseHeldMessages() {
  qInstallMessageHandler(qtHandler);
  for (const auto& held : heldMessages) std::fprintf(stderr, "%s\n", held.second.toLocal8Bit().constData());
  heldMessages.clear();
}

bool platformStartup() {
  if (!QApplication::instance()) {
    if (!displayAvailable()) {
      std::fprintf(stderr, "s3dtool: no display (set DISPLAY or QT_QPA_PLATFORM)\n");
      return false;
    }
    chooseWaylandOnWaylandSession();
    static int argc = 1;
    static char name[] = "s3dtool";
    static char* argv[] = {name, nullptr};
    // Flips are paced by the program; the swap only adds the vertical blank.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setApplicationName("s3dtool");
    qtHandler = qInstallMessageHandler(holdMessage);
    ownApplication = new QApplication(argc, argv);
    releaseHeldMessages();
  }
  QApplication::setQuitOnLastWindowClosed(false);
  qtInstallKeyFilter();
  return true;
}

// Started from a desktop, the line goes where the desktop puts standard
// error (a session log); a box would need the display that may be missing.
void reportStartupError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void reportStartupOutput(const std::string& text) {
  std::fprintf(stdout, "%s\n", text.c_str());
  std::fflush(stdout);
}

void platformEndProcess(int exitCode) {
  if (flipRecording()) qtCollectPresentFeedback(true);
  finishFlipReport();
  // A clean close becomes the failure --fail-on asked for, if the report found it.
  if (exitCode == 0) exitCode = flipReportExitCode();
  closeAllWindows();
  qtRemoveKeyFilter();
  clearWindowEvents();
  delete ownApplication;
  ownApplication = nullptr;
  std::fflush(nullptr);
  std::exit(exitCode);
}
