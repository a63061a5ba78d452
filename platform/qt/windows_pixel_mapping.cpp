// Qt window system: the pixel mapping of a window (see windows_pixel_mapping.h).
// On X11 sizes are physical pixels. Through Xwayland the compositor may
// scale the whole X server's output, and nothing in X11 says so. On native
// Wayland the compositor scales a buffer by the output's scale over the
// buffer scale the surface gave; an output whose mode is not its logical
// size times a whole scale is scaled fractionally, which this Qt cannot
// follow (it renders at the next whole scale and the compositor shrinks it).
#include "platform/qt/windows_pixel_mapping.h"
#include "platform/qt/windows_wayland.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace s3d;

namespace {

std::string size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

MappingVerdict judgePixelMapping(const MappingFacts& f) {
  using P = MappingFacts::Platform;
  MappingVerdict v;
  if (f.platform == P::Other) return v;
  if (f.platform == P::X11) {
    if (!f.waylandSession) {
      v.mapping = PixelMapping::Exact;
      return v;
    }
    v.mapping = PixelMapping::Unknown;
    v.warning = "s3dtool: running on X11 through a Wayland compositor (Xwayland), which may scale the window: "
                "one picture pixel may not be one screen pixel. Use Qt's Wayland platform (install qt6-wayland "
                "and leave QT_QPA_PLATFORM unset) or set the display's scale to 1.";
    return v;
  }
  const bool modeKnown = f.modeWidth > 0 && f.modeHeight > 0 && f.logicalWidth > 0 && f.logicalHeight > 0;
  if (f.outputScale <= 0 || f.bufferScale <= 0) {
    v.mapping = PixelMapping::Unknown;
    v.warning = "s3dtool: the Wayland compositor did not say the output's scale: one picture pixel may not be "
                "one screen pixel. Set the display's scale to 1.";
  } else if (modeKnown && (f.logicalWidth * f.outputScale != f.modeWidth ||
                           f.logicalHeight * f.outputScale != f.modeHeight) &&
             (f.logicalHeight * f.outputScale != f.modeWidth || f.logicalWidth * f.outputScale != f.modeHeight)) {
    v.mapping = PixelMapping::Unknown;
    v.warning = "s3dtool: the Wayland output of " + size(f.modeWidth, f.modeHeight) + " pixels is scaled to " +
                size(f.logicalWidth, f.logicalHeight) +
                " (a fractional scale), which this Qt cannot follow: the compositor resizes the picture. "
                "Set the display's scale to a whole number (1 or 2).";
  } else if (f.bufferScale != f.outputScale) {
    v.mapping = PixelMapping::Scaled;
    v.warning = "s3dtool: the Wayland compositor scales this window by " + std::to_string(f.outputScale) + "/" +
                std::to_string(f.bufferScale) +
                ": one picture pixel is not one screen pixel. Leave QT_SCALE_FACTOR and QT_WAYLAND_* "
                "scale settings unset, or set the display's scale to 1.";
  } else {
    v.mapping = PixelMapping::Exact;
  }
  return v;
}

PixelMapping qtJudgeWindowMapping(QWidget& frame) {
  MappingFacts facts;
  const QString name = QGuiApplication::platformName();
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  facts.waylandSession = wayland && *wayland;
  if (name == QLatin1String("xcb")) facts.platform = MappingFacts::Platform::X11;
  else if (name.startsWith(QLatin1String("wayland"))) facts.platform = MappingFacts::Platform::Wayland;
  if (facts.platform == MappingFacts::Platform::Wayland) qtWaylandMappingFacts(frame, facts);
  const MappingVerdict verdict = judgePixelMapping(facts);
  notePixelMapping(verdict.mapping);
  static std::set<std::string> said;
  if (!verdict.warning.empty() && said.insert(verdict.warning).second) {
    std::fprintf(stderr, "%s\n", verdict.warning.c_str());
    std::fflush(stderr);
  }
  return verdict.mapping;
}
