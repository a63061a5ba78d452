// Qt window system on Wayland: what the pixel mapping of a window is judged
// from. The buffer scale is the one Qt gives the window's surface (its
// platform window's ratio, without Qt's own scale factor); the output's
// scale and mode come from our own view of the outputs, matched to the
// window's screen by name (or the only one), else from Qt's screen; the
// output's logical size is Qt's screen geometry, which Qt takes from the
// compositor's logical output size.
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include "platform/qt/present_feedback.h"
#include "platform/qt/windows_wayland.h"

bool qtWaylandMappingFacts(QWidget& frame, MappingFacts& facts) {
  QWindow* window = frame.windowHandle();
  QScreen* screen = window ? window->screen() : nullptr;
  if (!window || !window->handle() || !screen || !screen->handle()) return false;
  const double buffer = window->handle()->devicePixelRatio();
  facts.bufferScale = std::abs(buffer - std::round(buffer)) < 1e-6 ? static_cast<int>(std::lround(buffer)) : 0;
  const QRect logical = screen->handle()->geometry();
  facts.logicalWidth = logical.width();
  facts.logicalHeight = logical.height();
  const std::vector<WaylandOutput> outputs = qtWaylandOutputs();
  const WaylandOutput* match = outputs.size() == 1 ? &outputs[0] : nullptr;
  for (const WaylandOutput& o : outputs)
    if (!o.name.empty() && QString::fromStdString(o.name) == screen->name()) match = &o;
  if (match && match->scale > 0) {
    facts.outputScale = match->scale;
    facts.modeWidth = match->modeWidth;
    facts.modeHeight = match->modeHeight;
  } else {
    const double ratio = screen->handle()->devicePixelRatio();
    facts.outputScale = std::abs(ratio - std::round(ratio)) < 1e-6 ? static_cast<int>(std::lround(ratio)) : 0;
  }
  return true;
}
