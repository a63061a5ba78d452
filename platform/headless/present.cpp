// Scripted window system: what the screen shows. Each present is kept as a
// Frame, the client area of the attached window as a user would see it.
// Without a simulated display (Config::refreshTicks) there is no vertical
// blank to wait for; with one, a present waits for its next refresh, which
// is what --frame-rate display relies on.
#include <algorithm>
#include <cstdint>
#include "platform/backend.h"
#include "platform/flip_timing.h"
#include "platform/clip.h"
#include "platform/headless/state.h"
#include "platform/timing.h"

using namespace s3d;

using namespace headless;

namespace {
// A frame larger than this is not kept (a window sized past any display).
constexpr std::int64_t kMaxFramePixels = std::int64_t{1} << 26;
// The simulated display's counter does not start at zero, as no real one does.
constexpr std::uint64_t kFirstRefresh = 1000;

// Waits, as a swap with the vertical blank would, for the first refresh
// that begins after now and after the last one shown (plus any stall), and
// tells the flip recorder which one it was.
void showOnSimulatedDisplay(State& s) {
  const std::int64_t period = s.config.refreshTicks;
  const std::int64_t now = clockNow();
  const std::int64_t next = (now >= 0 ? now / period : (now - period + 1) / period) + 1;
  const std::int64_t refresh = std::max(next, s.lastRefresh + 1) + s.stall;
  s.stall = 0;
  s.lastRefresh = refresh;
  sleepUntil(refresh * period);
  noteRefreshPeriod(static_cast<double>(period) / static_cast<double>(clockFrequency()),
                    RefreshSource::Simulated);
  noteDisplayStatistics({currentFlipNumber(), kFirstRefresh + static_cast<std::uint64_t>(refresh),
                         refresh * period});
}
}  // namespace

bool backendAttachScreen(NativeWindow window, int offsetX, int offsetY) {
  const WindowId handle = windowFromNative(window);
  if (handle == 0) return false;
  State& s = state();
  s.screenWindow = handle;
  s.screenX = offsetX;
  s.screenY = offsetY;
  return true;
}

void backendDetachScreen() {
  logCall("backendDetachScreen");
  state().screenWindow = 0;
}

void backendWaitForVerticalBlank() {}

void backendPresent(const Pixel* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;  // nothing to show
  State& s = state();
  const WindowRecord* r = liveRecord(s.screenWindow);
  if (!r) return;  // no window, nothing seen
  if (flipRecording()) notePresentationPath("headless", s.config.refreshTicks > 0 ? "simulated display" : "no display");
  if (s.config.refreshTicks > 0) showOnSimulatedDisplay(s);
  ++s.frameCount;
  if (s.config.maxFrames == 0) return;

  const int clientW = std::max(0, r->state.width);
  const int clientH = std::max(0, r->state.height);
  if (std::int64_t{clientW} * clientH > kMaxFramePixels) return;

  Frame f;
  f.width = clientW;
  f.height = clientH;
  f.window = s.screenWindow;
  f.pixels.assign(static_cast<std::size_t>(clientW) * clientH, Pixel{0});
  // Overlap of the buffer placed at (screenX, screenY) with the client area.
  const ClipRect c = clipToArea(s.screenX, s.screenY, width, height, clientW, clientH);
  for (std::int64_t y = c.y0; !c.empty() && y < c.y1; ++y) {
    const Pixel* src = pixels + (y - s.screenY) * width + (c.x0 - s.screenX);
    std::copy(src, src + (c.x1 - c.x0), f.pixels.begin() + (y * clientW + c.x0));
  }
  if (s.frames.size() >= s.config.maxFrames)
    s.frames.erase(s.frames.begin(), s.frames.begin() + (s.frames.size() - s.config.maxFrames + 1));
  s.frames.push_back(std::move(f));
}
