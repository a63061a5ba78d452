// The screen as the drawing core keeps it: its buffers, the scene being
// drawn and the draws waiting in it for the batched rasteriser. Not part of
// the seam; nothing outside platform/core includes it.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/raster/pixel_buffers.h"
#include "platform/core/raster/pending_draw.h"
#include "platform/screen.h"
#include "platform/types.h"

struct ScreenState {
  bool open = false;
  int width = 0;
  int height = 0;
  PixelBuffer back;

  // The effects buffer is kept between uses while its size stays. While
  // fxSolid it holds fxColour everywhere, whatever its memory holds: a clear
  // of it is only noted, and written out only when something reads it.
  PixelBuffer fx;
  int fxWidth = 0;
  int fxHeight = 0;
  bool fxIsTarget = false;
  bool fxSolid = false;
  s3d::Pixel fxColour = 0;

  // The "device" exists from the first beginQuads of a screen on.
  bool deviceReady = false;
  bool sceneOpen = false;
  int srcBlend = s3d::kBlendSrcAlpha;
  int dstBlend = s3d::kBlendInvSrcAlpha;

  // Quads drawn into the back buffer but not yet rasterised, and a clear
  // of the back buffer that comes before them, not yet done either.
  std::vector<PendingDraw> pending;
  bool clearPending = false;
  s3d::Pixel clearColour = 0;
};

ScreenState& screenState();

// The current 2D drawing target (back buffer or effects buffer), its
// waiting clear and draws done; nullptr with no screen.
s3d::Pixel* drawingTarget(int* width, int* height);

// Largest side of a screen buffer.
constexpr int kMaxScreenSide = s3d::kMaxPictureSide;

// The waiting clear and draws of the scene: rasterised into the back buffer
// now, or dropped when whatever comes next covers the whole back buffer.
void flushDraws();
void dropDraws();
// Every change to the back buffer or the effects buffer is counted, so a
// snapshot knows when it still matches its target.
void markTargetsChanged();
std::uint64_t targetGeneration();
