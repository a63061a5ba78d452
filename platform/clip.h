// The one clipping rule of the drawing core and of every window system: the
// part of a rectangle that falls inside an area anchored at (0, 0). Worked
// out in 64 bits, so a position near the int limits plus a size cannot wrap.
#pragma once
#include <algorithm>
#include <cstdint>

namespace s3d {

struct ClipRect {
  // The visible part in area coordinates; x1 and y1 are exclusive.
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int width() const { return empty() ? 0 : static_cast<int>(x1 - x0); }
  int height() const { return empty() ? 0 : static_cast<int>(y1 - y0); }
};

// A width x height rectangle with its top-left corner at (x, y), clipped to
// an area of areaWidth x areaHeight.
inline ClipRect clipToArea(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                           std::int64_t areaWidth, std::int64_t areaHeight) {
  ClipRect c;
  c.x0 = std::max<std::int64_t>(0, x);
  c.y0 = std::max<std::int64_t>(0, y);
  c.x1 = std::min<std::int64_t>(areaWidth, x + width);
  c.y1 = std::min<std::int64_t>(areaHeight, y + height);
  return c;
}

}  // namespace s3d
