// The scene's state: the buffers, the draws waiting for something to need
// them, and the count of changes to either buffer.
#include <algorithm>
#include "platform/core/raster/row_drawing.h"
#include "platform/core/scene_state.h"

using namespace s3d;

ScreenState& screenState() {
  static ScreenState s;
  return s;
}

namespace {
// Counts changes to either buffer over the whole run, so a count taken for
// one screen never matches a later one.
std::uint64_t changes = 0;
}  // namespace

void markTargetsChanged() { ++changes; }

std::uint64_t targetGeneration() { return changes; }

void flushDraws() {
  ScreenState& s = screenState();
  if (s.pending.empty() && !s.clearPending) return;
  if (s.open && s.back.size() == static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height))
    rasteriseDraws(s.pending.data(), s.pending.size(), s.back.data(), s.width, s.height,
                   s.clearPending ? &s.clearColour : nullptr);
  s.pending.clear();
  s.clearPending = false;
  markTargetsChanged();
}

void dropDraws() {
  ScreenState& s = screenState();
  s.pending.clear();
  s.clearPending = false;
}

Pixel* drawingTarget(int* width, int* height) {
  ScreenState& s = screenState();
  if (!s.open) return nullptr;
  if (s.fxIsTarget) {
    if (s.fxSolid) {
      std::fill(s.fx.begin(), s.fx.end(), s.fxColour);
      s.fxSolid = false;
    }
    *width = s.fxWidth;
    *height = s.fxHeight;
    return s.fx.data();
  }
  flushDraws();
  *width = s.width;
  *height = s.height;
  return s.back.data();
}
