// The Win32 window system read back through the system itself: the window's
// inside area and title, the menu bar and its ids, keypad shortcuts, close
// requests, modal boxes, the desktop, and frames shown 1:1 through GDI.
// Runs under Wine on a private X server (tests/win32/run_tests.py).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/win32/present_statistics.h"
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

// Polls until an event comes or `polls` polls gave none; never waits long.
int pollFor(int polls = 200) {
  for (int i = 0; i < polls; ++i) {
    if (const int event = pollWindowEvent()) return event;
    Sleep(1);
  }
  return 0;
}

// Lets the window handle what is queued, dropping any events it gives.
void drain() {
  for (int i = 0; i < 50; ++i) pollWindowEvent();
}

// Where the client area starts, relative to the window's corner.
POINT clientOffset(HWND hwnd) {
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  POINT corner{0, 0};
  ClientToScreen(hwnd, &corner);
  return POINT{corner.x - outer.left, corner.y - outer.top};
}

SIZE clientSize(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return SIZE{client.right, client.bottom};
}

// Closes a modal box of this thread once it shows, from another thread,
// after `look` has read it; gives up after ten seconds.
class BoxCloser {
 public:
  BoxCloser(const char* title, std::function<void(HWND)> look, WPARAM command)
      : thread_([=, this] {
          for (int i = 0; i < 1000 && !stop_; ++i) {
            if (HWND box = FindWindowA(nullptr, title); box && IsWindowVisible(box)) {
              look(box);
              PostMessageA(box, WM_COMMAND, command, 0);
              found_ = true;
              return;
            }
            Sleep(10);
          }
        }) {}
  ~BoxCloser() {
    stop_ = true;
    thread_.join();
  }
  bool found() const { return found_; }

 private:
  std::atomic<bool> stop_{false}, found_{false};
  std::thread thread_;
};

class Win32WindowSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(platformStartup()); }
  void SetUp() override {
    window_ = openWindow(0, 0, 640, 480, "S3D-SourceWindow");
    ASSERT_NE(window_, 0u);
    hwnd_ = win32Window(window_)->hwnd;
    drain();
  }
  void TearDown() override {
    closeScreen();
    closeAllWindows();
    drain();
    clearWindowEvents();
  }
  void buildMenu() {
    ASSERT_EQ(createMenu(windowHandle(window_)), 1);
    menuTitle("Project");
    menuItem(1, "Load Source Pic");
    menuItem(10, "Save System Status");
    menuTitle("PictureEffect");
    menuItem(3, "No S3D");
    menuItem(7, "S3D Dynamic VSCAN (use +/-)");
  }

  WindowId window_ = 0;
  HWND hwnd_ = nullptr;
};

TEST_F(Win32WindowSystem, WindowOpensAtTheCornerWithTheInsideAreaAsked) {
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  char title[64] = {};
  GetWindowTextA(hwnd_, title, sizeof title);
  EXPECT_STREQ(title, "S3D-SourceWindow");
  const LONG style = GetWindowLongA(hwnd_, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  RECT client{};
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);

  // The menu bar goes above the client area, which keeps its size: the
  // frame grows by the bar's height, and only downwards.
  const POINT before = clientOffset(hwnd_);
  buildMenu();
  EXPECT_EQ(clientSize(hwnd_).cx, 640);
  EXPECT_EQ(clientSize(hwnd_).cy, 480);
  const POINT after = clientOffset(hwnd_);
  EXPECT_EQ(after.x, before.x);
  EXPECT_GT(after.y, before.y) << "a menu bar above the client area";
  RECT grown{};
  GetWindowRect(hwnd_, &grown);
  EXPECT_EQ(grown.top, outer.top);
  EXPECT_EQ(grown.bottom - grown.top, outer.bottom - outer.top + (after.y - before.y));
}

TEST_F(Win32WindowSystem, ResizeKeepsWhatIsAskedToBeKept) {
  buildMenu();
  struct Case {
    int x, y;
    bool keepX, keepY;
  };
  for (const Case c : {Case{-65535, -65535, true, true}, Case{10, -65535, false, true},
                       Case{-65535, 20, true, false}}) {
    RECT before{};
    GetWindowRect(hwnd_, &before);
    resizeWindow(window_, c.x, c.y, 300, 200);
    EXPECT_EQ(clientSize(hwnd_).cx, 300);
    EXPECT_EQ(clientSize(hwnd_).cy, 200);
    RECT now{};
    GetWindowRect(hwnd_, &now);
    EXPECT_EQ(now.left, c.keepX ? before.left : c.x);
    EXPECT_EQ(now.top, c.keepY ? before.top : c.y);
    setWindowTitle(window_, "S3D - 300 x 200");
    char title[64] = {};
    GetWindowTextA(hwnd_, title, sizeof title);
    EXPECT_STREQ(title, "S3D - 300 x 200");
  }
}

TEST_F(Win32WindowSystem, MenuItemsCarryTheirIdsAndGiveMenuEvents) {
  buildMenu();
  HMENU bar = GetMenu(hwnd_);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  char text[64] = {};
  GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "PictureEffect");
  HMENU effects = GetSubMenu(bar, 1);
  ASSERT_EQ(GetMenuItemCount(effects), 2);
  EXPECT_EQ(GetMenuItemID(effects, 0), 3u);
  EXPECT_EQ(GetMenuItemID(effects, 1), 7u);
  GetMenuStringA(effects, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "S3D Dynamic VSCAN (use +/-)");
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 0), 1), 10u);

  PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(7, 0), 0);
  EXPECT_EQ(pollFor(), MenuEvent);
  EXPECT_EQ(eventMenuId(), 7);
}

TEST_F(Win32WindowSystem, KeypadKeysAloneAreShortcuts) {
  addKeyboardShortcut(window_, VK_ADD, 9);
  addKeyboardShortcut(window_, VK_SUBTRACT, 8);
  SetActiveWindow(hwnd_);
  SetFocus(hwnd_);
  ASSERT_EQ(GetActiveWindow(), hwnd_);
  struct Case {
    WPARAM key;
    int menuId;  // 0: no menu event
  };
  for (const Case c : {Case{VK_ADD, 9}, Case{VK_SUBTRACT, 8}, Case{VK_OEM_MINUS, 0}, Case{VK_ADD, 9}}) {
    PostMessageA(hwnd_, WM_KEYDOWN, c.key, 1);
    PostMessageA(hwnd_, WM_KEYUP, c.key, 0xC0000001);
    const int event = pollFor(50);
    if (c.menuId == 0) {
      EXPECT_EQ(event, 0) << c.key;
    } else {
      EXPECT_EQ(event, MenuEvent) << c.key;
      EXPECT_EQ(eventMenuId(), c.menuId) << c.key;
    }
    drain();
  }
}

TEST_F(Win32WindowSystem, AskingToCloseOnlyQueuesTheCloseEvent) {
  for (const auto& ask : {std::make_pair(WM_CLOSE, WPARAM{0}), std::make_pair(WM_SYSCOMMAND, WPARAM{SC_CLOSE})}) {
    PostMessageA(hwnd_, ask.first, ask.second, 0);
    EXPECT_EQ(pollFor(), CloseEvent) << ask.first;
    EXPECT_TRUE(IsWindow(hwnd_));
  }
  closeWindow(window_);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(windowHandle(window_), 0u);
}

TEST_F(Win32WindowSystem, MessageBoxIsTitledAndHasOneButton) {
  std::string text;
  int buttons = 0;
  HWND owner = nullptr;
  BoxCloser closer(
      "S3D: Info",
      [&](HWND box) {
        char buf[256] = {};
        GetDlgItemTextA(box, 0xFFFF, buf, sizeof buf);
        text = buf;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          char cls[32] = {};
          GetClassNameA(child, cls, sizeof cls);
          if (lstrcmpiA(cls, "Button") == 0) ++buttons;
        }
        owner = GetWindow(box, GW_OWNER);
      },
      IDOK);
  SetActiveWindow(hwnd_);
  messageBox("S3D: Info", "Can not create menu\nwill show demo pic", 0);
  ASSERT_TRUE(closer.found());
  EXPECT_EQ(text, "Can not create menu\nwill show demo pic");
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(owner, hwnd_);
}

TEST_F(Win32WindowSystem, FileRequesterShowsItsArgumentsAndKeepsTheDirectory) {
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string start = std::string(folder) + "XXXDEMO.png";
  int entries = -1, selected = -1;
  std::string name;
  BoxCloser closer(
      "LOAD SOURCE-PICTURE",
      [&](HWND dialog) {
        HWND types = GetDlgItem(dialog, 0x470);  // the file type list
        entries = static_cast<int>(SendMessageA(types, CB_GETCOUNT, 0, 0));
        selected = static_cast<int>(SendMessageA(types, CB_GETCURSEL, 0, 0));
        char buf[MAX_PATH] = {};
        HWND field = GetDlgItem(dialog, 0x47C);  // the file name box
        if (!field) field = GetDlgItem(dialog, 0x480);
        GetWindowTextA(field, buf, sizeof buf);
        name = buf;
      },
      IDCANCEL);
  const std::string chosen =
      openFileRequester("LOAD SOURCE-PICTURE", start, "All|*.*|Pictures|*.bmp;*.png|Bad", 1);
  ASSERT_TRUE(closer.found());
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(entries, 2);  // the label without a pattern makes no entry
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(name, "XXXDEMO.png");
  char after[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before);
}

TEST_F(Win32WindowSystem, PrimaryDesktopComesFirst) {
  ASSERT_GE(examineDesktops(), 1);
  EXPECT_EQ(desktopWidth(0), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(desktopHeight(0), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(desktopWidth(-1), 0);
}

// GDI: the pixels can be read back from the window itself (a Direct3D
// swap chain's cannot, under Wine; the end-to-end test looks at those).
TEST_F(Win32WindowSystem, GdiShowsTheBufferOneToOneClippedAndRepaints) {
  _putenv_s("S3D_NO_D3D", "1");
  buildMenu();
  ASSERT_NE(initQuadSystem(), 0);
  // A screen larger than the window: only its top-left part shows.
  ASSERT_NE(openScreenInWindow(windowHandle(window_), 0, 0, 800, 600, 0, 0, 0), 0);
  resizeWindow(window_, -65535, -65535, 200, 150);
  clearScreen(rgbColour(250, 20, 30));
  flipScreen();
  drain();
  RECT client{};
  GetClientRect(hwnd_, &client);
  auto colourAt = [&](int x, int y) {
    HDC dc = GetDC(hwnd_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd_, dc);
    return c;
  };
  EXPECT_EQ(colourAt(0, 0), RGB(250, 20, 30));
  EXPECT_EQ(colourAt(client.right - 1, client.bottom - 1), RGB(250, 20, 30));

  // Painted over, then asked to repaint: the buffer comes back.
  HDC dc = GetDC(hwnd_);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(hwnd_, dc);
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
  EXPECT_EQ(colourAt(client.right / 2, client.bottom / 2), RGB(250, 20, 30));

  // A window larger than the screen is black beyond it.
  closeScreen();
  ASSERT_NE(openScreenInWindow(windowHandle(window_), 0, 0, 100, 50, 0, 0, 0), 0);
  clearScreen(rgbColour(0, 200, 0));
  flipScreen();
  EXPECT_EQ(colourAt(99, 49), RGB(0, 200, 0));
  EXPECT_EQ(colourAt(100, 49), RGB(0, 0, 0));
  EXPECT_EQ(colourAt(99, 50), RGB(0, 0, 0));
  _putenv_s("S3D_NO_D3D", "");
}

}  // namespace

// The swap chain's statistics name a present by its own count, repaints
// included; only flips are found, and only while their slot is not reused.
TEST(Win32PresentNumbers, FlipsAreFoundByTheirPresentWhileRecent) {
  PresentNumbers numbers;
  notePresentOfFlip(numbers, 5, 1);
  // present 6 is a repaint: not noted
  notePresentOfFlip(numbers, 7, 2);
  notePresentOfFlip(numbers, 0, 3);  // no count from the swap chain
  notePresentOfFlip(numbers, 8, 0);  // not inside a flip
  const struct {
    std::uint64_t present, flip;
  } cases[] = {{5, 1}, {6, 0}, {7, 2}, {8, 0}, {0, 0}, {5 + kFlipStatisticsWindow, 0}};
  for (const auto& c : cases) EXPECT_EQ(flipOfPresent(numbers, c.present), c.flip) << "present " << c.present;
  for (std::uint64_t n = 1; n <= kFlipStatisticsWindow; ++n) notePresentOfFlip(numbers, 7 + n, 2 + n);
  EXPECT_EQ(flipOfPresent(numbers, 7), 0u);  // its slot holds present 23 now
  EXPECT_EQ(flipOfPresent(numbers, 23), 18u);
  EXPECT_EQ(flipOfPresent(numbers, 8), 3u);
}
