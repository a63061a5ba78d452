// The window across DPIs and at its first show: the frame and menu bar are
// computed for the DPI asked, a DPI change (a move to a monitor of another
// scale, or a change of the scale) keeps the client area below the menu bar
// exactly as last asked, and a
// starter asking for a maximised or minimised first window gets a normal
// one. The DPI changes are played by sending the window the messages the
// system sends; Wine's own monitor stays at one DPI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/win32/newer_functions.h"
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"
#include "tests/win32/win32_test_support.h"

using namespace s3d;

namespace {

void drain() {
  for (int i = 0; i < 50; ++i) pollWindowEvent();
}

// A system whose frame grows with the DPI in a known way, recording what it
// was asked.
struct PlayedFrames {
  static inline UINT askedDpi = 0;
  static inline BOOL askedMenu = TRUE;
  static int side(UINT dpi) { return static_cast<int>(dpi) / 12; }     // 8 at 96 DPI
  static int caption(UINT dpi) { return static_cast<int>(dpi) / 3; }  // 32 at 96 DPI
  static int menuRow(UINT dpi) { return static_cast<int>(dpi) / 5; }  // 19 at 96 DPI
  static BOOL WINAPI adjust(LPRECT r, DWORD, BOOL menu, DWORD, UINT dpi) {
    askedDpi = dpi;
    askedMenu = menu;
    r->left -= side(dpi);
    r->right += side(dpi);
    r->top -= caption(dpi) + side(dpi) + (menu ? menuRow(dpi) : 0);
    r->bottom += side(dpi);
    return TRUE;
  }
};

// Puts the system's functions back whatever a test replaced.
class KeptFunctions {
 public:
  KeptFunctions() : kept_(newerFunctions()) {}
  ~KeptFunctions() { newerFunctions() = kept_; }

 private:
  NewerFunctions kept_;
};

SIZE systemOuterSize(int width, int height, BOOL menu) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, menu, 0);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

TEST(Win32OuterSize, FrameAndMenuBarAreTheOnesOfTheDpiAskedAroundTheClientArea) {
  KeptFunctions kept;
  newerFunctions().adjustWindowRectExForDpi = &PlayedFrames::adjust;
  const struct {
    int width, height;
    int insideWidth, insideHeight;  // after the cut to 1..16384
  } sizes[] = {{640, 480, 640, 480}, {1, 1, 1, 1}, {0, -5, 1, 1}, {20000, 300, 16384, 300}};
  for (const UINT dpi : {96u, 120u, 144u, 192u})
    for (const bool menu : {false, true})
      for (const auto& s : sizes) {
        PlayedFrames::askedDpi = 0;
        PlayedFrames::askedMenu = !menu;
        const SIZE outer = win32OuterSize(s.width, s.height, dpi, menu);
        EXPECT_EQ(PlayedFrames::askedDpi, dpi);
        // The menu bar is added above the area asked for, never taken from it.
        EXPECT_EQ(PlayedFrames::askedMenu, menu);
        EXPECT_EQ(outer.cx, s.insideWidth + 2 * PlayedFrames::side(dpi)) << dpi << " " << s.width;
        EXPECT_EQ(outer.cy, s.insideHeight + PlayedFrames::caption(dpi) + 2 * PlayedFrames::side(dpi) +
                                (menu ? PlayedFrames::menuRow(dpi) : 0))
            << dpi << " " << s.height << " " << menu;
      }
  // DPI unknown, or a Windows older than 1607 without the function: the
  // system's own frame.
  EXPECT_EQ(win32OuterSize(640, 480, 0, true).cx, systemOuterSize(640, 480, TRUE).cx);
  newerFunctions().adjustWindowRectExForDpi = nullptr;
  for (const UINT dpi : {96u, 192u})
    for (const BOOL menu : {FALSE, TRUE}) {
      const SIZE outer = win32OuterSize(640, 480, dpi, menu);
      EXPECT_EQ(outer.cx, systemOuterSize(640, 480, menu).cx);
      EXPECT_EQ(outer.cy, systemOuterSize(640, 480, menu).cy);
    }
}

// Without the newer functions (Windows 10 before 1607) the window still
// opens with its exact client area, and keeps it under a menu bar.
TEST(Win32OuterSize, OlderWindowsWithoutPerDpiFunctionsStillGetsTheExactArea) {
  KeptFunctions kept;
  newerFunctions() = NewerFunctions{};
  ASSERT_TRUE(platformStartup());
  const WindowId window = openWindow(0, 0, 320, 200, "S3D-Older");
  ASSERT_NE(window, 0u);
  RECT client{};
  GetClientRect(win32Window(window)->hwnd, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  ASSERT_EQ(createMenu(windowHandle(window)), 1);
  menuTitle("Project");
  menuItem(1, "Load Source Pic");
  drain();
  GetClientRect(win32Window(window)->hwnd, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  closeWindow(window);
  drain();
}

class Win32DpiChange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platformStartup());
    window_ = openWindow(0, 0, 640, 480, "S3D-SourceWindow");
    ASSERT_NE(window_, 0u);
    hwnd_ = win32Window(window_)->hwnd;
    drain();
    ASSERT_EQ(createMenu(windowHandle(window_)), 1);
    menuTitle("Project");
    menuItem(1, "Load Source Pic");
    drain();
  }
  void TearDown() override {
    closeScreen();
    closeAllWindows();
    drain();
    clearWindowEvents();
    _putenv_s("S3D_NO_D3D", "");
  }
  // The client area below the menu bar.
  SIZE insideSize() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return SIZE{client.right, client.bottom};
  }

  WindowId window_ = 0;
  HWND hwnd_ = nullptr;
};

// Asked before the change: the frame and menu bar of the new DPI around the
// same client area, not the system's scaled size.
TEST_F(Win32DpiChange, ScaledSizeAskedBeforeTheChangeKeepsTheInsideArea) {
  for (const UINT dpi : {96u, 120u, 144u, 192u}) {
    SIZE proposed{1, 1};
    const LRESULT answered = SendMessageW(hwnd_, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_TRUE(answered) << dpi;
    RECT expected{0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRectExForDpi(&expected, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, TRUE, 0, dpi));
    EXPECT_EQ(proposed.cx, expected.right - expected.left) << dpi;
    EXPECT_EQ(proposed.cy, expected.bottom - expected.top) << dpi;
  }
}

// The window comes from a monitor at another scale with the size the system
// scaled it to; after the change its inside area is 640 x 480 again, the
// last size asked, at the corner the system suggests, and the picture
// fills it 1:1.
TEST_F(Win32DpiChange, AfterTheChangeTheInsideAreaIsTheLastAskedOneToOne) {
  _putenv_s("S3D_NO_D3D", "1");
  const UINT dpi = win32WindowDpi(hwnd_);
  ASSERT_GT(dpi, 0u);
  resizeWindow(window_, kKeepPosition, kKeepPosition, 500, 400);
  resizeWindow(window_, kKeepPosition, kKeepPosition, 640, 480);  // the last asked
  ASSERT_NE(initQuadSystem(), 0);
  ASSERT_NE(openScreenInWindow(windowHandle(window_), 0, 0, 640, 480, 0, 0, 0), 0);
  for (const UINT from : {144u, 120u, 192u}) {
    // As the system leaves it: the outer size of the old DPI scaled.
    RECT old{0, 0, 640, 480};
    AdjustWindowRectExForDpi(&old, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, TRUE, 0, from);
    const int scaledW = MulDiv(old.right - old.left, static_cast<int>(dpi), static_cast<int>(from));
    const int scaledH = MulDiv(old.bottom - old.top, static_cast<int>(dpi), static_cast<int>(from));
    SetWindowPos(hwnd_, nullptr, 0, 0, old.right - old.left, old.bottom - old.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT suggested{30, 20, 30 + scaledW, 20 + scaledH};
    SendMessageW(hwnd_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    drain();
    RECT outer{};
    GetWindowRect(hwnd_, &outer);
    EXPECT_EQ(outer.left, 30) << from;
    EXPECT_EQ(outer.top, 20) << from;
    const SIZE inside = insideSize();
    EXPECT_EQ(inside.cx, 640) << from;
    EXPECT_EQ(inside.cy, 480) << from;

    // The picture's far corner is the client area's far corner.
    clearScreen(rgbColour(10, 200, 40));
    flipScreen();
    drain();
    RECT client{};
    GetClientRect(hwnd_, &client);
    HDC dc = GetDC(hwnd_);
    EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom - 1), RGB(10, 200, 40)) << from;
    ReleaseDC(hwnd_, dc);
  }
}

// The first window of a process shows as the starter asked (a shortcut set
// to "Maximised" or "Minimised") unless the program insists. The child
// process, this program again, opens the window and checks it; the parent
// starts it with each show state. Wine hands the starter's state only to a
// first show asking for the default, so the child plays what Windows does:
// the first plain show of the process takes the state its starter gave.
constexpr char kChildVariable[] = "S3D_FIRST_SHOW_CHILD";

BOOL WINAPI firstShowAsWindowsDoes(HWND hwnd, int show) {
  static bool first = true;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if (first && (startup.dwFlags & STARTF_USESHOWWINDOW) &&
      (show == SW_SHOW || show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT))
    show = startup.wShowWindow;
  first = false;
  return ShowWindow(hwnd, show);
}

TEST(Win32FirstShow, ChildWindowOpensNormalWithTheExactArea) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "run by FirstWindowOpensNormalWhateverTheStarterAsks";
  win32ShowWindow = &firstShowAsWindowsDoes;
  ASSERT_TRUE(platformStartup());
  const WindowId window = openWindow(10, 10, 400, 300, "S3D-FirstShow");
  ASSERT_NE(window, 0u);
  const HWND hwnd = win32Window(window)->hwnd;
  drain();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(IsZoomed(hwnd));
  EXPECT_FALSE(IsIconic(hwnd));
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  closeWindow(window);
}

TEST(Win32FirstShow, FirstWindowOpensNormalWhateverTheStarterAsks) {
  if (std::getenv(kChildVariable)) GTEST_SKIP() << "the child";
  const std::wstring self = win32test::ownProgramPath();
  ASSERT_FALSE(self.empty());
  ASSERT_TRUE(SetEnvironmentVariableA(kChildVariable, "1"));
  for (const WORD show : {WORD{SW_SHOWMAXIMIZED}, WORD{SW_SHOWMINNOACTIVE}, WORD{SW_SHOWMINIMIZED}, WORD{SW_HIDE}}) {
    std::wstring command = L"\"" + self +
                           L"\" --gtest_brief=1 --gtest_filter=Win32FirstShow.ChildWindowOpensNormalWithTheExactArea";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    const bool ended = WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 99);
    WaitForSingleObject(child.hProcess, 10000);
    DWORD code = 99;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_TRUE(ended) << "show " << show;
    EXPECT_EQ(code, 0u) << "show " << show;
  }
  SetEnvironmentVariableA(kChildVariable, nullptr);
}

}  // namespace
