// Which part of the back buffer a desktop window shows: the buffer is
// placed 1:1 at the screen's offset in the window's inside area and cut to
// that area by the one clipping rule (platform/clip.h); the rest of the area
// is black. All in physical pixels.
#pragma once
#include "platform/clip.h"
#include "platform/types.h"

// A buffer of width x height pixels with its top-left corner at (x, y) of
// the area.
struct PlacedFrame {
  const s3d::Pixel* pixels = nullptr;  // nullptr: nothing to show, all black
  int width = 0, height = 0;
  int x = 0, y = 0;
};

// Where the part inside the area starts in the buffer (sourceX, sourceY) and
// in the area (x, y), and its size; all 0 when no pixel of it is inside.
struct VisiblePart {
  int sourceX = 0, sourceY = 0, x = 0, y = 0, width = 0, height = 0;
};

inline VisiblePart visiblePart(const PlacedFrame& frame, int areaWidth, int areaHeight) {
  VisiblePart v;
  if (!frame.pixels) return v;
  const s3d::ClipRect c = s3d::clipToArea(frame.x, frame.y, frame.width, frame.height, areaWidth, areaHeight);
  if (c.empty()) return v;
  v.x = static_cast<int>(c.x0);
  v.y = static_cast<int>(c.y0);
  v.sourceX = static_cast<int>(c.x0 - frame.x);
  v.sourceY = static_cast<int>(c.y0 - frame.y);
  v.width = c.width();
  v.height = c.height();
  return v;
}
