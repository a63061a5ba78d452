// The desktop window systems' table of open windows: which tokens from
// windowHandle() name a window, the first window found by a rule, and
// closing them all with a close that takes each out of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared/window_table.h"

using namespace s3d;

namespace {

struct TestWindow {
  WindowId handle = 0;
  int tag = 0;
};

WindowId openTestWindow(int tag) {
  auto record = std::make_unique<TestWindow>();
  TestWindow* w = record.get();
  w->tag = tag;
  const WindowId handle = windowTable<TestWindow>().add(std::move(record));
  if (handle != 0) w->handle = handle;  // a full table has let go of the record
  return handle;
}

std::vector<WindowId> closed;
void closeTestWindow(WindowId window) {
  closed.push_back(window);
  windowTable<TestWindow>().remove(window);
}

class WindowTableTest : public ::testing::Test {
 protected:
  void SetUp() override { closed.clear(); }
  void TearDown() override { windowTable<TestWindow>().clear(); }
};

int tagOf(const TestWindow* w) { return w ? w->tag : -1; }

TEST_F(WindowTableTest, OnlyAnOpenWindowsOwnTokenNamesIt) {
  const WindowId open = openTestWindow(1);
  const WindowId gone = openTestWindow(2);
  closeTestWindow(gone);
  // The closed window's slot is taken again: its old token must stay dead.
  const WindowId reopened = openTestWindow(3);
  ASSERT_NE(open, 0u);
  ASSERT_NE(reopened, 0u);
  ASSERT_NE(reopened, gone);

  struct Case {
    const char* what;
    NativeWindow token;
    int tag;  // -1: no window
  };
  const Case cases[] = {
      {"the open window's token", nativeWindowOf<TestWindow>(open), 1},
      {"the reopened slot's token", nativeWindowOf<TestWindow>(reopened), 3},
      {"no token", 0, -1},
      {"a closed window's token, its slot in use again", static_cast<NativeWindow>(gone), -1},
      {"wider than a handle, the low bits an open window's", (NativeWindow{1} << 32) | open, -1},
      {"the highest bit and an open window's", (NativeWindow{1} << (sizeof(NativeWindow) * 8 - 1)) | open, -1},
      {"an open window's handle as another kind of object", open & ~(WindowId{3} << 30), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tagOf(windowFromNative<TestWindow>(c.token)), c.tag);
    // What createMenu takes the token for: no window where there is none.
    if (c.tag < 0) {
      EXPECT_EQ(windowRecord<TestWindow>(windowIdFromNative(c.token)), nullptr);
    }
  }
  EXPECT_EQ(nativeWindowOf<TestWindow>(gone), 0u);
  EXPECT_EQ(nativeWindowOf<TestWindow>(0), 0u);
}

TEST_F(WindowTableTest, FindsTheFirstOpenWindowThatFits) {
  const WindowId first = openTestWindow(10);
  openTestWindow(11);
  openTestWindow(12);
  closeTestWindow(first);
  // Slots come back in any order, so each rule fits one window at most.
  const struct {
    const char* what;
    bool (*wanted)(const TestWindow&);
    int tag;
  } cases[] = {
      {"an odd tag", [](const TestWindow& w) { return w.tag % 2 == 1; }, 11},
      {"an even tag, the closed one's too", [](const TestWindow& w) { return w.tag % 2 == 0; }, 12},
      {"only the closed one's tag: none", [](const TestWindow& w) { return w.tag == 10; }, -1},
      {"no tag", [](const TestWindow&) { return false; }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tagOf(findWindow<TestWindow>(c.wanted)), c.tag);
  }
  const int any = tagOf(findWindow<TestWindow>([](const TestWindow&) { return true; }));
  EXPECT_TRUE(any == 11 || any == 12) << any;
}

TEST_F(WindowTableTest, ClosesEveryOpenWindowOnce) {
  std::vector<WindowId> open;
  for (int tag = 0; tag < 5; ++tag) open.push_back(openTestWindow(tag));
  closeTestWindow(open[2]);
  closed.clear();
  closeEveryWindow<TestWindow>(closeTestWindow);
  std::sort(closed.begin(), closed.end());
  std::vector<WindowId> wanted{open[0], open[1], open[3], open[4]};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(closed, wanted);
  EXPECT_EQ(windowTable<TestWindow>().live(), 0);
  closed.clear();
  closeEveryWindow<TestWindow>(closeTestWindow);
  EXPECT_TRUE(closed.empty());
}

TEST(WindowSide, IsCutToWhatAPictureCanBe) {
  const struct {
    int asked, side;
  } cases[] = {{INT_MIN, 1}, {-1, 1}, {0, 1}, {1, 1}, {800, 800}, {kMaxPictureSide, kMaxPictureSide},
               {kMaxPictureSide + 1, kMaxPictureSide}, {INT_MAX, kMaxPictureSide}};
  for (const auto& c : cases) EXPECT_EQ(clampSide(c.asked), c.side) << c.asked;
}

}  // namespace
