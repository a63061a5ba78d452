// The demonstration picture as the program shows it: the file in TESTGFX is
// small enough to be shown 1:1, so the frame s3dframes presents holds every
// pixel of it, each one-pixel stripe in its own column, and the black and
// magenta areas are there to be keyed out by the effects.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_support.h"
#include "platform/core/decode/decode_png.h"

using testsupport::ProgramTest;

namespace {

const std::string kDemo = std::string(S3D_TESTGFX_DIR) + "/XXXDEMO.png";

Image readPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Image image;
  std::string why;
  EXPECT_EQ(decodePng(bytes.data(), bytes.size(), image, why), DecodeResult::Decoded) << path << ": " << why;
  return image;
}

// Rows holding a run of at least `length` columns whose colours alternate
// column by column between two colours.
int rowsWithOnePixelStripes(const Image& image, int length) {
  int rows = 0;
  for (int y = 0; y < image.height; ++y) {
    const s3d::Pixel* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    int run = 1;
    for (int x = 2; x < image.width && run < length; ++x)
      run = row[x] == row[x - 2] && row[x] != row[x - 1] ? run + 1 : 1;
    rows += run >= length;
  }
  return rows;
}

int pixelsOf(const Image& image, s3d::Pixel colour) {
  int count = 0;
  for (const s3d::Pixel p : image.pixels) count += (p & 0xFFFFFFu) == colour;
  return count;
}

using DemonstrationPicture = ProgramTest;

TEST_F(DemonstrationPicture, IsShownOneToOneAndHoldsWhatTheEffectsShow) {
  const Image demo = readPng(kDemo);
  ASSERT_GT(demo.width, 0);
  // Larger than 800 x 600 would be shrunk by 0.7, nearest texel, which
  // tears one-pixel stripes apart.
  EXPECT_LE(demo.width, 800);
  EXPECT_LE(demo.height, 600);
  EXPECT_GE(rowsWithOnePixelStripes(demo, 100), 48) << "stripe patches for the even/odd column test";
  EXPECT_GE(pixelsOf(demo, 0x000000u), 10000) << "black, the colour key";
  EXPECT_GE(pixelsOf(demo, 0xFF00FFu), 10000) << "magenta, the raster's transparent colour";
  const s3d::Pixel* last = demo.pixels.data() + static_cast<std::size_t>(demo.height - 1) * demo.width;
  EXPECT_NE(last[0] & 0xFFFFFFu, 0u) << "the last row is not black, so a cut-off row shows";
}

// s3dframes presents the picture as s3dtool does; its presented frame holds
// the file pixel for pixel at the top-left, black around it.
TEST_F(DemonstrationPicture, PresentedFrameHoldsEveryColumnAsInTheFile) {
  const std::string command =
      std::string(S3D_S3DFRAMES) + " '" + kDemo + "' --effect no-s3d --calls 0 --out out 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const Image demo = readPng(kDemo);
  const Image shown = readPng(path("out/present.png"));
  ASSERT_GE(shown.width, demo.width);
  ASSERT_GE(shown.height, demo.height);
  int wrong = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const s3d::Pixel want =
          x < demo.width && y < demo.height ? demo.pixels[static_cast<std::size_t>(y) * demo.width + x] : 0u;
      const s3d::Pixel got = shown.pixels[static_cast<std::size_t>(y) * shown.width + x];
      if ((got & 0xFFFFFFu) != (want & 0xFFFFFFu) && wrong++ < 5)
        ADD_FAILURE() << "at " << x << "," << y << std::hex << " shown " << got << ", in the file " << want;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
