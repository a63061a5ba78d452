// The Win32 presentation paths with the system calls' results injected
// (platform/win32/present_calls.h): what a real PC returns and Wine never
// does, such as a removed, reset or hung device or a failed vertical-blank
// wait. The real calls run underneath where nothing is injected, so the
// frames go through Wine's Direct3D. A made-up clock drives both the frame
// pacing and the back-off, so no test waits for real time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/timing.h"
#include "platform/win32/present_calls.h"
#include "platform/win32/present_vblank.h"
#include "platform/win32/win32_windows.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

// What is injected and what was seen, for the hooks below (plain
// functions: the table holds no captures).
struct Injected {
  // Each place fails with `result` after `skip` calls, `count` times
  // (count < 0: for ever).
  struct Plan {
    HRESULT result = S_OK;
    int skip = 0, count = 0;
    bool fires() {
      if (count == 0) return false;
      if (skip > 0) {
        --skip;
        return false;
      }
      if (count > 0) --count;
      return true;
    }
  };
  Plan hardwareDevice, warpDevice, resize, present;
  bool kernelFails = false, outputFails = false, compositorFails = false;

  int hardwareCreations = 0, warpCreations = 0, resizes = 0, kernelWaits = 0, outputWaits = 0,
      compositorWaits = 0;
  std::vector<HRESULT> presents;          // what each present returned
  std::vector<UINT> syncIntervals;        // of each present that reached the system
  std::vector<Colour> presentedColours;   // the back buffer's first pixel at each such present
  std::vector<HWND> gdiDrawn;             // the windows GDI drew on
  std::int64_t now = 1000000;             // the made-up clock, in microseconds
} injected;

PresentCalls real;

HRESULT hookCreateDevice(D3D_DRIVER_TYPE type, ID3D11Device** device, ID3D11DeviceContext** context) {
  Injected::Plan& plan = type == D3D_DRIVER_TYPE_WARP ? injected.warpDevice : injected.hardwareDevice;
  (type == D3D_DRIVER_TYPE_WARP ? injected.warpCreations : injected.hardwareCreations) += 1;
  if (plan.fires()) return plan.result;
  return real.createDevice(type, device, context);
}

HRESULT hookResize(IDXGISwapChain1* chain, UINT width, UINT height) {
  ++injected.resizes;
  if (injected.resize.fires()) return injected.resize.result;
  return real.resizeBuffers(chain, width, height);
}

HRESULT hookPresent(IDXGISwapChain1* chain, UINT syncInterval, UINT flags) {
  HRESULT result = injected.present.result;
  if (!injected.present.fires()) {
    result = real.present(chain, syncInterval, flags);
    injected.syncIntervals.push_back(syncInterval);
    int w = 0, h = 0;
    const Pixel* pixels = screenPixels(&w, &h);
    injected.presentedColours.push_back(pixels ? pixels[0] : 0);
  }
  injected.presents.push_back(result);
  return result;
}

bool hookKernelWait(HWND) {
  ++injected.kernelWaits;
  return !injected.kernelFails;
}
bool hookOutputWait(HWND) {
  ++injected.outputWaits;
  return !injected.outputFails;
}
bool hookCompositorWait() {
  ++injected.compositorWaits;
  return !injected.compositorFails;
}

void hookGdiDraw(HWND hwnd, HDC dc, const PlacedFrame& frame) {
  injected.gdiDrawn.push_back(hwnd);
  real.gdiDraw(hwnd, dc, frame);
}

ULONGLONG hookMilliseconds() { return static_cast<ULONGLONG>(injected.now / 1000); }

Clock madeUpClock() {
  Clock c;
  // Each reading moves it on a microsecond, so a wait that watches it ends.
  c.frequency = 1000000;
  c.now = [] { return injected.now++; };
  c.sleepTicks = [](std::int64_t ticks) { injected.now += ticks > 0 ? ticks : 0; };
  return c;
}

int successes(const std::vector<HRESULT>& results, std::size_t from = 0) {
  int n = 0;
  for (std::size_t i = from; i < results.size(); ++i) n += SUCCEEDED(results[i]) ? 1 : 0;
  return n;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string tempPath(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

class Win32Present : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(platformStartup()); }
  void SetUp() override {
    real = realPresentCalls();
    injected = Injected{};
    PresentCalls& calls = presentCalls();
    calls.createDevice = hookCreateDevice;
    calls.resizeBuffers = hookResize;
    calls.present = hookPresent;
    calls.kernelWait = hookKernelWait;
    calls.outputWait = hookOutputWait;
    calls.compositorWait = hookCompositorWait;
    calls.gdiDraw = hookGdiDraw;
    calls.milliseconds = hookMilliseconds;
    setClock(madeUpClock());
    newWindow();
    ASSERT_NE(initQuadSystem(), 0);
  }
  // Its first paint, before any screen, is black through GDI: not counted.
  void newWindow() {
    window_ = openWindow(0, 0, 320, 240, "S3D-PresentTest");
    ASSERT_NE(window_, 0u);
    hwnd_ = win32Window(window_)->hwnd;
    injected.gdiDrawn.clear();
  }
  void TearDown() override {
    closeScreen();
    closeAllWindows();
    for (int i = 0; i < 50; ++i) pollWindowEvent();
    clearWindowEvents();
    presentCalls() = realPresentCalls();
    useSystemClock();
    _putenv_s("S3D_NO_D3D", "");
  }
  void openScreen() { ASSERT_NE(openScreenInWindow(windowHandle(window_), 0, 0, 320, 240, 0, 0, 0), 0); }
  // Flips n frames of alternating colours.
  void flips(int n) {
    for (int i = 0; i < n; ++i) {
      clearScreen(++colour_ % 2 ? rgbColour(200, 10, 10) : rgbColour(10, 10, 200));
      flipScreen();
    }
  }
  // The flip report of what `body` flips, as JSON.
  template <typename Body>
  std::string reportOf(Body body) {
    const std::string path = tempPath("s3d-present-report.json");
    std::string reason;
    EXPECT_TRUE(startFlipReport(path, reason)) << reason;
    body();
    finishFlipReport();
    const std::string json = readFile(path);
    DeleteFileA(path.c_str());
    return json;
  }

  WindowId window_ = 0;
  HWND hwnd_ = nullptr;
  int colour_ = 0;
};

const struct Fault {
  HRESULT result;
  const char* name;
} kFaults[] = {{S_OK, "S_OK"},
               {DXGI_ERROR_DEVICE_REMOVED, "DEVICE_REMOVED"},
               {DXGI_ERROR_DEVICE_RESET, "DEVICE_RESET"},
               {DXGI_ERROR_DEVICE_HUNG, "DEVICE_HUNG"},
               {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
               {DXGI_ERROR_INVALID_CALL, "INVALID_CALL"}};

// One failure at device creation, at ResizeBuffers and at Present: the
// frames after it still reach the window through Direct3D, GDI never draws
// there, and one re-creation mends it.
TEST_F(Win32Present, OneFailureIsMendedOnDirect3D) {
  enum Place { Creation, Resize, Present };
  for (const Place place : {Creation, Resize, Present}) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(place == Creation ? "creation " : place == Resize ? "resize " : "present ") + f.name);
      TearDown();
      SetUp();
      if (place == Creation) injected.hardwareDevice = {f.result, 0, f.result == S_OK ? 0 : 1};
      openScreen();
      flips(3);
      const int creations = injected.hardwareCreations + injected.warpCreations;
      if (place == Creation) {
        EXPECT_EQ(injected.warpCreations, f.result == S_OK ? 0 : 1);
      }
      if (place == Resize) {
        injected.resize = {f.result, 0, f.result == S_OK ? 0 : 1};
        resizeWindow(window_, kKeepPosition, kKeepPosition, 300, 200);
      }
      if (place == Present) injected.present = {f.result, 0, f.result == S_OK ? 0 : 1};
      const std::size_t before = injected.presents.size();
      flips(5);
      if (place == Resize) {
        EXPECT_GE(injected.resizes, 1);
      }
      const int remade = injected.hardwareCreations + injected.warpCreations - creations;
      EXPECT_EQ(remade, place != Creation && f.result != S_OK ? 1 : 0);
      // Each of the five flips presented through a swap chain.
      EXPECT_EQ(successes(injected.presents, before), 5);
      EXPECT_TRUE(injected.gdiDrawn.empty());
    }
  }
}

// A lost device that cannot be made again: the tries are spaced out by a
// growing back-off, the flips go on paced and counted as not shown, GDI
// never draws, the menus still answer, it is said once, and Direct3D comes
// back when the device can be made again.
TEST_F(Win32Present, PersistentLossRetriesWithBackOffAndRecovers) {
  openScreen();
  flips(2);
  const std::string json = reportOf([&] {
    injected.present = {DXGI_ERROR_DEVICE_REMOVED, 0, 1};
    injected.hardwareDevice = {DXGI_ERROR_DEVICE_REMOVED, 0, -1};
    injected.warpDevice = {DXGI_ERROR_DEVICE_REMOVED, 0, -1};
    const std::int64_t start = injected.now;
    const int waitsBefore = injected.kernelWaits;
    flips(600);
    const std::int64_t seconds = (injected.now - start) / 1000000;
    ASSERT_GE(seconds, 9);
    const int tries = injected.hardwareCreations - 1;
    EXPECT_GE(tries, 3);  // it keeps trying
    // With no back-off there would be one try per flip.
    EXPECT_LE(tries, 4 + static_cast<int>(seconds) / 2);
    EXPECT_EQ(injected.warpCreations, tries);
    EXPECT_EQ(injected.kernelWaits - waitsBefore, 600);  // paced on the display
    EXPECT_TRUE(injected.gdiDrawn.empty());

    PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(7, 0), 0);
    int event = 0;
    for (int i = 0; i < 50 && !event; ++i) event = pollWindowEvent();
    EXPECT_EQ(event, MenuEvent);

    injected.hardwareDevice = {};
    const std::size_t before = injected.presents.size();
    flips(300);  // longer than the longest back-off
    EXPECT_GT(successes(injected.presents, before), 0);
  });
  EXPECT_NE(json.find("\"problem\": \"Direct3D: DXGI_ERROR_DEVICE_REMOVED"), std::string::npos) << json;
  const std::size_t notShown = json.find("\"not_shown\": ");
  ASSERT_NE(notShown, std::string::npos);
  EXPECT_GE(std::stoi(json.substr(notShown + 13)), 600);
  EXPECT_TRUE(injected.gdiDrawn.empty());
}

// GDI only where Direct3D never presented: a fresh window falls back to it,
// a window that had a swap chain does not.
TEST_F(Win32Present, GdiOnlyOnAWindowThatNeverHadASwapChain) {
  injected.hardwareDevice = {DXGI_ERROR_DEVICE_REMOVED, 0, -1};
  injected.warpDevice = {E_OUTOFMEMORY, 0, -1};
  openScreen();
  flips(3);
  EXPECT_EQ(injected.gdiDrawn.size(), 3u);
  EXPECT_TRUE(injected.presents.empty());

  closeScreen();
  closeAllWindows();
  injected = Injected{};
  newWindow();
  openScreen();
  flips(2);
  EXPECT_EQ(successes(injected.presents), 2);
  closeScreen();  // the swap chain goes; the window stays
  injected.hardwareDevice = {DXGI_ERROR_DEVICE_REMOVED, 0, -1};
  injected.warpDevice = {E_OUTOFMEMORY, 0, -1};
  openScreen();
  flips(3);
  UpdateWindow(hwnd_);
  EXPECT_TRUE(injected.gdiDrawn.empty());
}

// A repaint between flips presents nothing, so the half-frames stay in
// turn with sync interval 1; a repaint of a window whose loop does not flip
// presents the frame again, also waiting for the display.
TEST_F(Win32Present, RepaintKeepsTheHalfFramesInTurn) {
  openScreen();
  flips(2);
  const struct {
    std::int64_t idleMilliseconds;
    std::size_t presentsByRepaint;
  } cases[] = {{0, 0}, {2000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idleMilliseconds);
    injected.syncIntervals.clear();
    injected.presentedColours.clear();
    flips(1);
    injected.now += c.idleMilliseconds * 1000;
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
    EXPECT_EQ(injected.syncIntervals.size(), 1 + c.presentsByRepaint);
    flips(3);
    for (const UINT interval : injected.syncIntervals) EXPECT_EQ(interval, 1u);
    // The flips' colours alternate; a repaint's present repeats the last.
    const std::vector<Colour>& shown = injected.presentedColours;
    ASSERT_EQ(shown.size(), 4 + c.presentsByRepaint);
    for (std::size_t i = 1; i < shown.size(); ++i)
      EXPECT_EQ(shown[i] != shown[i - 1], !(c.presentsByRepaint && i == 1)) << i;
  }
}

// The vertical-blank wait: the kernel's first, the output's, the
// compositor's last; one that failed is not asked again.
TEST(Win32VblankWait, TakesTheFirstThatWorks) {
  const struct {
    bool kernel, output, compositor;  // fails
    VblankWait expected;
  } cases[] = {{false, false, false, VblankWait::Kernel},
               {true, false, false, VblankWait::Output},
               {true, true, false, VblankWait::Compositor},
               {false, true, true, VblankWait::Kernel},
               {true, true, true, VblankWait::None}};
  PresentCalls& calls = presentCalls();
  real = realPresentCalls();
  calls.kernelWait = hookKernelWait;
  calls.outputWait = hookOutputWait;
  calls.compositorWait = hookCompositorWait;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.expected));
    injected = Injected{};
    injected.kernelFails = c.kernel;
    injected.outputFails = c.output;
    injected.compositorFails = c.compositor;
    VblankWaits waits;
    for (int round = 0; round < 3; ++round) EXPECT_EQ(waitForVerticalBlank(waits, nullptr), c.expected);
    EXPECT_EQ(injected.kernelWaits, c.kernel ? 1 : 3);
    EXPECT_EQ(injected.outputWaits, c.kernel ? (c.output ? 1 : 3) : 0);
    EXPECT_EQ(injected.compositorWaits, c.kernel && c.output ? (c.compositor ? 1 : 3) : 0);
  }
  calls = realPresentCalls();
}

// The GDI path waits with that choice and the flip report names it.
TEST_F(Win32Present, GdiPathNamesItsWaitInTheReport) {
  const struct {
    bool kernel, output;  // fails
    const char* name;
  } cases[] = {{false, false, "D3DKMTWaitForVerticalBlankEvent"},
               {true, false, "IDXGIOutput::WaitForVBlank"},
               {true, true, "DwmFlush"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    _putenv_s("S3D_NO_D3D", "1");
    injected.kernelFails = c.kernel;
    injected.outputFails = c.output;
    openScreen();
    const std::string json = reportOf([&] { flips(4); });
    EXPECT_NE(json.find(std::string("\"vblank_wait\": \"") + c.name + "\""), std::string::npos) << json;
    EXPECT_EQ(injected.gdiDrawn.size(), 4u);
  }
}

// Minimised: nothing drawn or presented, the flips still paced by the
// display's wait and counted as not shown; shown again once restored.
TEST_F(Win32Present, MinimisedDrawsNothingButKeepsThePace) {
  for (const bool gdi : {false, true}) {
    SCOPED_TRACE(gdi ? "gdi" : "d3d11");
    TearDown();
    SetUp();
    if (gdi) _putenv_s("S3D_NO_D3D", "1");
    openScreen();
    flips(2);
    ShowWindow(hwnd_, SW_MINIMIZE);
    for (int i = 0; i < 50; ++i) pollWindowEvent();
    ASSERT_TRUE(IsIconic(hwnd_));
    const std::size_t presents = injected.presents.size(), drawn = injected.gdiDrawn.size();
    const int waits = injected.kernelWaits;
    const std::string json = reportOf([&] { flips(20); });
    EXPECT_EQ(injected.presents.size(), presents);
    EXPECT_EQ(injected.gdiDrawn.size(), drawn);
    EXPECT_EQ(injected.kernelWaits - waits, 20);
    EXPECT_NE(json.find("\"not_shown\": 20"), std::string::npos) << json;
    ShowWindow(hwnd_, SW_RESTORE);
    for (int i = 0; i < 50; ++i) pollWindowEvent();
    flips(2);
    EXPECT_GE(injected.presents.size() + injected.gdiDrawn.size(), presents + drawn + 2);
  }
}

}  // namespace
