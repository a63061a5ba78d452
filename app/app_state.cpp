// The program-wide state record and the rounding every size goes through.
#include "app/app_state.h"

#include <cmath>
#include <limits>

s3d::AppState app;

std::int32_t nearest(float v) {
  if (std::isnan(v)) return 0;
  // nearbyint follows the current rounding mode, ties to even by default.
  const double r = std::nearbyint(static_cast<double>(v));
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}
