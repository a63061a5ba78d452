// Screen and quads: the back buffer and the textured rectangles drawn into it.
// Realised once, in software, in platform/core; the window system only shows
// the finished buffer (see backend.h).
#pragma once
#include "platform/types.h"

namespace s3d {
// Blend factor codes of setQuadBlending and their meaning against a
// destination without alpha of its own (destination alpha is 1).
constexpr int kBlendZero = 1;
constexpr int kBlendOne = 2;
constexpr int kBlendSrcColour = 3;
constexpr int kBlendInvSrcColour = 4;
constexpr int kBlendSrcAlpha = 5;
constexpr int kBlendInvSrcAlpha = 6;
constexpr int kBlendDestAlpha = 7;
constexpr int kBlendInvDestAlpha = 8;
constexpr int kBlendDestColour = 9;
constexpr int kBlendInvDestColour = 10;
constexpr int kBlendSrcAlphaSat = 11;
constexpr int kBlendBothSrcAlpha = 12;     // as source: source alpha, one minus source alpha
constexpr int kBlendBothInvSrcAlpha = 13;  // as source: the same pair the other way round
// Drawn fully opaque (drawQuad's alpha).
constexpr int kOpaqueAlpha = 255;
}  // namespace s3d

// Prepares the quad system; 0 when the drawing system cannot be had.
int initQuadSystem();

// Opens the screen: a back buffer of exactly width x height pixels, black,
// shown in the window at offset (x, y) of its client area. 0 on failure.
int openScreenInWindow(s3d::NativeWindow window, int x, int y, int width, int height,
                       int stretch, int rightMargin, int bottomMargin);
// Frees every sprite and the buffers (releaseAll's screen step).
void closeScreen();

int beginQuads();
void endQuads();
void setQuadBlending(int srcCode, int dstCode);

s3d::Quad createQuad(s3d::Sprite sprite);
void freeQuad(s3d::Quad quad);
bool isQuad(s3d::Handle handle);
void zoomQuad(s3d::Quad quad, int width, int height);
void drawQuad(s3d::Quad quad, int x, int y, int alpha);
void freeAllQuads();

void clearScreen(s3d::Colour colour);
int beginFxBuffer();
void endFxBuffer();

// Paces (more than 1/(frameRate() + 1) s since the previous flip's wait ended;
// none at kFrameRateDisplay, timing.h), waits for the
// vertical blank where the window system can, then shows the back buffer 1:1.
void flipScreen(int mode = 1);
