// Qt window system: the desktops as the screens Qt knows, the primary one
// first, in physical pixels. No library is loaded for this, so there is
// nothing to unload; the list itself is the shared one
// (platform/shared/desktop_window_system.cpp).
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "platform/desktop.h"
#include "platform/shared/desktop_window_system.h"

namespace {
void addScreen(const QScreen* screen, bool primary) {
  const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
  const QRect g = screen->geometry();
  addDesktop(static_cast<int>(std::lround(g.width() * ratio)), static_cast<int>(std::lround(g.height() * ratio)),
             primary);
}
}  // namespace

int examineDesktops() {
  clearDesktops();
  if (!QGuiApplication::instance()) return 0;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return 0;
  addScreen(primary, true);
  for (const QScreen* s : QGuiApplication::screens())
    if (s != primary) addScreen(s, false);
  return desktopCount();
}
