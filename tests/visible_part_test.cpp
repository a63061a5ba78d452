// Which part of the back buffer a desktop window shows, the buffer placed
// 1:1 at the screen's offset in the window's inside area.
#include <gtest/gtest.h>

#include <climits>

#include "platform/shared/visible_part.h"

namespace {

// Runs one table of buffer placements through visiblePart twice: with a pixel pointer, expecting
// each row's listed cut, and with a null one, expecting an empty part. The single pixel stands
// behind buffers of every listed size, so the call must not read pixels by width and height.
const s3d::Pixel kSomePixels[1] = {0};

struct Case {
  const char* what;
  int x, y, width, height;  // the buffer's place and size
  int areaWidth, areaHeight;
  VisiblePart seen;  // sourceX, sourceY, x, y, width, height
};

// At x -30 a 640 wide buffer ends at 610, so 30 source columns are skipped and 610 show from 0.
// Edges are exclusive: in an 800 wide area, x 799 shows one column and x 800 none. INT_MAX - 5 +
// 100 does not fit an int, yet 5 columns must remain.
const Case kCases[] = {
    {"inside, at the corner", 0, 0, 640, 480, 800, 600, {0, 0, 0, 0, 640, 480}},
    {"inside, at an offset", 80, 60, 640, 480, 800, 600, {0, 0, 80, 60, 640, 480}},
    {"filling the area exactly", 0, 0, 800, 600, 800, 600, {0, 0, 0, 0, 800, 600}},
    {"over the right and bottom edges", 700, 550, 640, 480, 800, 600, {0, 0, 700, 550, 100, 50}},
    {"over the left and top edges", -30, -20, 640, 480, 800, 600, {30, 20, 0, 0, 610, 460}},
    {"larger than the area on every side", -10, -5, 1000, 900, 800, 600, {10, 5, 0, 0, 800, 600}},
    {"touching the right edge from outside", 800, 0, 640, 480, 800, 600, {}},
    {"touching the bottom edge from outside", 0, 600, 640, 480, 800, 600, {}},
    {"ending at the left edge", -640, 0, 640, 480, 800, 600, {}},
    {"ending at the top edge", 0, -480, 640, 480, 800, 600, {}},
    {"one pixel in at the bottom right", 799, 599, 640, 480, 800, 600, {0, 0, 799, 599, 1, 1}},
    {"one pixel in at the top left", -639, -479, 640, 480, 800, 600, {639, 479, 0, 0, 1, 1}},
    {"an empty buffer", 0, 0, 0, 480, 800, 600, {}},
    {"an area with no inside", 0, 0, 640, 480, 0, 0, {}},
    {"at the int limit, not wrapped round", INT_MAX - 5, 0, 100, 10, INT_MAX, 600, {0, 0, INT_MAX - 5, 0, 5, 10}},
    {"far left, its end before the area", INT_MIN + 10, 0, 100, 10, 800, 600, {}},
    {"far left, its end inside", -10, 0, INT_MAX, 10, 50, 600, {10, 0, 0, 0, 50, 10}},
};

// Non-fatal checks let one row report all its differing fields; the caller's SCOPED_TRACE names
// the row.
void expectSeen(const VisiblePart& got, const VisiblePart& want) {
  EXPECT_EQ(got.sourceX, want.sourceX);
  EXPECT_EQ(got.sourceY, want.sourceY);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
}

TEST(VisiblePart, IsTheBufferCutToTheArea) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // PlacedFrame takes size before place, the reverse of Case.
    expectSeen(visiblePart(PlacedFrame{kSomePixels, c.width, c.height, c.x, c.y}, c.areaWidth, c.areaHeight), c.seen);
  }
}

TEST(VisiblePart, IsNothingWithoutPixels) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Rows with a non-empty seen matter here: only the null pointer can empty them.
    expectSeen(visiblePart(PlacedFrame{nullptr, c.width, c.height, c.x, c.y}, c.areaWidth, c.areaHeight),
               VisiblePart{});
  }
}

}  // namespace
