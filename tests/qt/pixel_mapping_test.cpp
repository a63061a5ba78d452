// Whether one back-buffer pixel is one physical pixel, from what the window
// system says: X11 alone is exact, X11 through a Wayland compositor cannot
// be known, native Wayland is exact only where the buffer scale is the
// output's whole scale; a fractional output cannot be known either.
#include <gtest/gtest.h>

#include "platform/qt/windows_pixel_mapping.h"

using namespace s3d;

namespace {

using P = MappingFacts::Platform;

struct MappingCase {
  const char* name;
  MappingFacts facts;
  PixelMapping mapping;
  const char* advice;  // a part of the warning; nullptr: no warning
};

TEST(PixelMapping, JudgedFromBufferAndOutputScale) {
  const MappingCase cases[] = {
      {"X11", {P::X11, false}, PixelMapping::Exact, nullptr},
      {"Xwayland", {P::X11, true}, PixelMapping::Unknown, "Use Qt's Wayland platform"},
      {"offscreen", {P::Other, false}, PixelMapping::NotSaid, nullptr},
      {"Wayland at scale 1", {P::Wayland, true, 1, 1, 1600, 1200, 1600, 1200}, PixelMapping::Exact, nullptr},
      {"Wayland at scale 2", {P::Wayland, true, 2, 2, 1600, 1200, 800, 600}, PixelMapping::Exact, nullptr},
      {"Wayland, rotated output", {P::Wayland, true, 2, 2, 1600, 1200, 600, 800}, PixelMapping::Exact, nullptr},
      {"Wayland, mode not told", {P::Wayland, true, 2, 2, 0, 0, 800, 600}, PixelMapping::Exact, nullptr},
      {"buffer scale 1 on a scale 2 output", {P::Wayland, true, 1, 2, 1600, 1200, 800, 600}, PixelMapping::Scaled,
       "scales this window by 2/1"},
      {"buffer scale 2 on a scale 1 output", {P::Wayland, true, 2, 1, 1600, 1200, 1600, 1200},
       PixelMapping::Scaled, "scales this window by 1/2"},
      // 2880 pixels shown as 1920 units: 1.5, told to clients as scale 2.
      {"fractional 1.5", {P::Wayland, true, 2, 2, 2880, 1800, 1920, 1200}, PixelMapping::Unknown,
       "2880x1800 pixels is scaled to 1920x1200"},
      {"fractional 1.25", {P::Wayland, true, 2, 2, 2000, 1250, 1600, 1000}, PixelMapping::Unknown, "fractional"},
      {"output scale not told", {P::Wayland, true, 1, 0, 1600, 1200, 1600, 1200}, PixelMapping::Unknown,
       "did not say the output's scale"},
      {"buffer scale not whole", {P::Wayland, true, 0, 2, 1600, 1200, 800, 600}, PixelMapping::Unknown,
       "Set the display's scale to 1"},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MappingVerdict v = judgePixelMapping(c.facts);
    EXPECT_EQ(v.mapping, c.mapping);
    if (c.advice)
      EXPECT_NE(v.warning.find(c.advice), std::string::npos) << v.warning;
    else
      EXPECT_EQ(v.warning, "");
  }
}

}  // namespace
