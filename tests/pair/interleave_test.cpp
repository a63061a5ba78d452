// s3dpair's interleaving: the output's size under the 800 x 600 cap, and the
// colours s3dtool takes as keys, which must never reach its output.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "programs/s3dpair/interleave.h"

namespace {

TEST(InterleavedSize, FitsTheCapWithTheViewsAspectRoundedNotCut) {
  const struct {
    double aspect;
    int width, height;  // the view's pixels
    int outWidth, outHeight;
  } cases[] = {
      // Scaled down by 600/1109 and the like: the exact height is a hair
      // under a whole number, which cutting would lose a row of.
      {1.0, 1109, 1109, 600, 600},
      {4.0 / 3, 1552, 1164, 800, 600},
      {16.0 / 9, 1136, 639, 800, 450},
      // Already fits: unchanged, the width made even.
      {4.0 / 3, 640, 480, 640, 480},
      {1.0, 301, 301, 300, 301},
      // A half-size side-by-side view is seen at twice its pixels' width.
      {4.0 / 3, 800, 1200, 800, 600},
      // Extremes keep at least 2 x 1.
      {10000.0, 20000, 2, 800, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    int w = 0, h = 0;
    interleavedSize(c.aspect, c.width, c.height, w, h);
    EXPECT_EQ(w, c.outWidth);
    EXPECT_EQ(h, c.outHeight);
  }
}

StereoView filled(int width, int height, s3d::Pixel colour) {
  StereoView v;
  v.image.width = width;
  v.image.height = height;
  v.image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
  v.aspect = static_cast<double>(width) / height;
  return v;
}

// s3dtool drops pure black (the scan-line effect's key) and pure magenta
// (the column strips' key): a view of either would show as holes.
TEST(InterleaveViews, KeyColoursAreLiftedOthersKept) {
  const struct {
    s3d::Pixel left, right;
    s3d::Pixel evenOut, oddOut;
  } cases[] = {
      {0x000000, 0xFF00FF, 0x010101, 0xFE00FE},
      {0xFF00FF, 0x000000, 0xFE00FE, 0x010101},
      // Their neighbours are no keys and stay as they are.
      {0x000001, 0xFE00FF, 0x000001, 0xFE00FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.left << " and " << c.right);
    Image out;
    std::string why;
    ASSERT_TRUE(interleaveViews(filled(8, 6, c.left), filled(8, 6, c.right), out, why)) << why;
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 6);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        ASSERT_EQ(out.pixels[static_cast<std::size_t>(y) * out.width + x], x % 2 ? c.oddOut : c.evenOut)
            << "at " << x << ", " << y;
  }
}

}  // namespace
