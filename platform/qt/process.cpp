// Qt window system: the process. platformStartup makes the application
// object (Qt reads no command-line arguments of ours); platformEndProcess
// closes what is left, tears Qt down and exits with the code. Without a
// display and without QT_QPA_PLATFORM, start-up says so and fails instead
// of letting Qt abort.
#include <QApplication>
#include <QSurfaceFormat>
#include <cstdio>
#include <cstdlib>

#include "platform/flip_report.h"
#include "platform/platform.h"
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
}  // namespace

bool platformStartup() {
  if (!QApplication::instance()) {
    if (!displayAvailable()) {
      std::fprintf(stderr, "s3dtool: no display (set DISPLAY or QT_QPA_PLATFORM)\n");
      return false;
    }
    static int argc = 1;
    static char name[] = "s3dtool";
    static char* argv[] = {name, nullptr};
    // Flips are paced by the program; the swap only adds the vertical blank.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setApplicationName("s3dtool");
    ownApplication = new QApplication(argc, argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  qtInstallKeyFilter();
  return true;
}

void releasePlatformMemory() { qtClearEvents(); }

void platformEndProcess(int exitCode) {
  finishFlipReport();
  closeAllWindows();
  qtRemoveKeyFilter();
  qtClearEvents();
  delete ownApplication;
  ownApplication = nullptr;
  std::fflush(nullptr);
  std::exit(exitCode);
}
