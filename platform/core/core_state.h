// State the drawing core shares between its own files: the screen with its
// buffers, and the sprite and quad tables. Not part of the seam; nothing
// outside platform/core includes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/core/handles.h"
#include "platform/types.h"

struct SpriteObject {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // XRGB, row stride = width
  bool textureCapable = false;
  Colour colourKey = kBlack;
};

struct QuadObject {
  Sprite sprite = 0;  // not owned: the sprite may be freed under the quad
  int width = 0;      // zoom size; <= 0 draws nothing
  int height = 0;
};

struct ScreenState {
  bool open = false;
  int width = 0;
  int height = 0;
  std::vector<Pixel> back;

  // The effects buffer is kept between uses while its size stays.
  std::vector<Pixel> fx;
  int fxWidth = 0;
  int fxHeight = 0;
  bool fxIsTarget = false;

  // The "device" exists from the first beginQuads of a screen on.
  bool deviceReady = false;
  bool sceneOpen = false;
  int srcBlend = 5;
  int dstBlend = 6;
};

ScreenState& screenState();
HandleTable<SpriteObject>& spriteTable();
HandleTable<QuadObject>& quadTable();

// The current 2D drawing target (back buffer or effects buffer); nullptr
// with no screen.
Pixel* drawingTarget(int* width, int* height);

// Largest side of a screen buffer.
constexpr int kMaxScreenSide = 16384;

// Sizes the vector to count pixels of value fill; false when the memory
// cannot be had (the vector is then left empty).
bool allocatePixels(std::vector<Pixel>& pixels, std::size_t count, Pixel fill = 0);

// Draws the sprite stretched to w x h with its top-left corner at (x, y) into
// the target, clipped, colour-keyed and blended with the given codes.
void rasteriseQuad(const SpriteObject& sprite, int w, int h, int x, int y, int alpha,
                   int srcCode, int dstCode, Pixel* target, int targetWidth, int targetHeight);
