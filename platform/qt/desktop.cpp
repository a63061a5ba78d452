// Qt window system: the desktops as the screens Qt knows, the primary one
// first, in physical pixels. No library is loaded for this, so there is
// nothing to unload.
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <vector>

#include "platform/desktop.h"

namespace {
struct Size {
  int width = 0, height = 0;
};
std::vector<Size> desktops;  // as read by the last examineDesktops

Size physicalSize(const QScreen* screen) {
  const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
  const QRect g = screen->geometry();
  return {static_cast<int>(std::lround(g.width() * ratio)),
          static_cast<int>(std::lround(g.height() * ratio))};
}
}  // namespace

int examineDesktops() {
  desktops.clear();
  if (!QGuiApplication::instance()) return 0;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return 0;
  desktops.push_back(physicalSize(primary));
  for (const QScreen* s : QGuiApplication::screens())
    if (s != primary) desktops.push_back(physicalSize(s));
  return static_cast<int>(desktops.size());
}

int desktopWidth(int desktop) {
  return desktop >= 0 && desktop < static_cast<int>(desktops.size()) ? desktops[desktop].width : 0;
}

int desktopHeight(int desktop) {
  return desktop >= 0 && desktop < static_cast<int>(desktops.size()) ? desktops[desktop].height : 0;
}

void releaseDesktopLibrary() { desktops.clear(); }
