// The screen in software: the back buffer, the effects buffer, clearing and
// flipping. The buffers live in CPU memory; the window system only shows the
// finished back buffer (backend.h). A clear of the back buffer waits, like
// the quads drawn after it, until something needs the buffer, and is then
// done row by row with them. It cannot stretch the copy to the window (the
// stretch flag and margins are accepted and ignored) and it knows no
// exclusive or full-screen mode.
#include <algorithm>
#include <new>
#include <stdexcept>
#include "platform/backend.h"
#include "platform/core/flip_report/flip_record.h"
#include "platform/core/scene_state.h"
#include "platform/core/sprite_objects.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/screen.h"
#include "platform/timing.h"

using namespace s3d;

int initQuadSystem() {
  // The software rasteriser is always there; only an injected fault fails.
  return faultFires(Fault::InitQuadSystem) ? 0 : 1;
}

int openScreenInWindow(NativeWindow window, int x, int y, int width, int height,
                       int /*stretch*/, int /*rightMargin*/, int /*bottomMargin*/) {
  if (faultFires(Fault::OpenScreen)) return 0;
  if (width <= 0 || height <= 0 || width > kMaxScreenSide || height > kMaxScreenSide) return 0;

  // Allocate before attaching, so a failure leaves any old screen as it was.
  PixelBuffer back;
  if (!allocatePixels(back, static_cast<std::size_t>(width) * static_cast<std::size_t>(height)))
    return 0;
  if (!backendAttachScreen(window, x, y)) return 0;

  // A second open replaces the old screen, device and effects buffer; what
  // waited to be drawn into the old buffer would never be seen.
  ScreenState& s = screenState();
  s = ScreenState{};
  markTargetsChanged();
  s.open = true;
  s.width = width;
  s.height = height;
  s.back = std::move(back);
  resetPacing();
  return 1;
}

void closeScreen() {
  dropDraws();  // the draws point at sprites about to go, into a buffer about to go
  freeAllSprites();
  ScreenState& s = screenState();
  const bool wasOpen = s.open;
  s = ScreenState{};
  if (wasOpen) backendDetachScreen();
}

void clearScreen(Colour colour) {
  ScreenState& s = screenState();
  if (!s.open) return;
  if (s.fxIsTarget) {
    // Only noted: the effects buffer is written out when it is read.
    s.fxSolid = true;
    s.fxColour = colourToPixel(colour);
  } else {
    // Quads only ever draw into the back buffer, and a clear of it covers
    // them all; it is done with the draws that follow, row by row.
    dropDraws();
    s.clearPending = true;
    s.clearColour = colourToPixel(colour);
  }
  markTargetsChanged();
}

int beginFxBuffer() {
  ScreenState& s = screenState();
  if (!s.open) return 0;
  // The size of the current target, which is the back buffer's either way.
  const int w = s.fxIsTarget ? s.fxWidth : s.width;
  const int h = s.fxIsTarget ? s.fxHeight : s.height;
  if (s.fx.empty() || s.fxWidth != w || s.fxHeight != h) {
    // A new buffer starts black; a kept one keeps what was drawn into it.
    s.fxWidth = s.fxHeight = 0;
    s.fxSolid = false;
    if (!allocatePixels(s.fx, static_cast<std::size_t>(w) * h)) return 0;
    s.fxWidth = w;
    s.fxHeight = h;
    markTargetsChanged();
  }
  s.fxIsTarget = true;
  return 1;
}

void endFxBuffer() {
  ScreenState& s = screenState();
  if (!s.open || !s.fxIsTarget) return;
  // The buffer was made at the back buffer's size, so the copy is 1:1 and
  // covers whatever quads still wait to be drawn. A buffer of one colour
  // goes over as a clear of the back buffer, done with the draws after it.
  if (s.fx.size() == s.back.size()) {
    dropDraws();
    if (s.fxSolid) {
      s.clearPending = true;
      s.clearColour = s.fxColour;
    } else {
      std::copy(s.fx.begin(), s.fx.end(), s.back.begin());
    }
    markTargetsChanged();
  }
  s.fxIsTarget = false;
}

void flipScreen(int /*mode*/) {
  ScreenState& s = screenState();
  if (!s.open) return;
  flushDraws();
  paceFrame();
  backendWaitForVerticalBlank();
  flipHandedOver();
  backendPresent(s.back.data(), s.width, s.height);
  flipReturned();
  // An effects buffer still open is abandoned: the back buffer is the target.
  s.fxIsTarget = false;
}

const Pixel* backendBackBuffer(int* width, int* height) {
  flushDraws();  // whoever looks sees every quad drawn so far
  const ScreenState& s = screenState();
  if (width) *width = s.open ? s.width : 0;
  if (height) *height = s.open ? s.height : 0;
  return s.open ? s.back.data() : nullptr;
}

const Pixel* screenPixels(int* width, int* height) { return backendBackBuffer(width, height); }
