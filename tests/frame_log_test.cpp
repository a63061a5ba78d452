// The desktop window systems' frame log (S3D_FLIP_LOG): its lines, and the
// clock they are stamped with, the one the flip report times flips with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app_support.h"
#include "platform/shared/frame_log.h"
#include "platform/timing.h"

namespace {

// Each row is one tick count and clock frequency. The INT64_MAX rows rule out multiplying ticks by
// a million before dividing, which would overflow 64 bits. A frequency of 0 or a negative tick
// count must give 0.000000. At 3579545 Hz, 3579544 ticks are 0.9999997 s and must stay 0.999999.
TEST(FrameLog, LineIsSecondsToTheMicrosecondPathAndCause) {
  const struct {
    std::int64_t ticks, frequency;
    const char* path;
    bool present;
    const char* line;
  } cases[] = {
      {12345678901, 1000000000, "gl", true, "12.345678 gl present"},  // cut, not rounded
      {0, 1000000000, "raster", false, "0.000000 raster repaint"},
      {10000000, 10000000, "d3d11", true, "1.000000 d3d11 present"},
      {2 * 3579545 + 1, 3579545, "gdi", false, "2.000000 gdi repaint"},
      {3579544, 3579545, "gdi", true, "0.999999 gdi present"},
      {INT64_MAX, 1000000000, "gl", true, "9223372036.854775 gl present"},
      {INT64_MAX, 3000000000, "d3d11", true, "3074457345.618258 d3d11 present"},
      {123, 0, "gl", true, "0.000000 gl present"},
      {-5, 1000, "gl", true, "0.000000 gl present"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(frameLogLine(c.ticks, c.frequency, c.path, c.present), c.line);
  }
}

// At namespace scope so that the captureless clock lambda can read it.
std::int64_t fakeNow = 0;

TEST(FrameLog, AppendsOnTheFlipReportsClock) {
  const std::filesystem::path dir = testsupport::makeScratchFolder();
  // An empty folder would put the log in the working directory, so stop before the environment and
  // clock change.
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path file = dir / "flips.log";
  { std::ofstream(file) << "earlier\n"; }
  setenv("S3D_FLIP_LOG", file.string().c_str(), 1);
  // At 1000 ticks a second, 1500 ticks must be stamped 1.500000.
  setClock(s3d::Clock{[] { return fakeNow; }, [](std::int64_t) {}, 1000});
  fakeNow = 1500;
  logFrameDrawn("gl", true);
  fakeNow = 2250;
  logFrameDrawn("raster", false);
  // Undo the process-wide clock and variable, or later tests in this process would inherit them.
  useSystemClock();
  unsetenv("S3D_FLIP_LOG");
  // Both lines must have reached the file by now, after the one already there.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "earlier\n1.500000 gl present\n2.250000 raster repaint\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
