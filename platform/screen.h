// Screen and quads: the back buffer and the textured rectangles drawn into it.
// Realised once, in software, in platform/core; the window system only shows
// the finished buffer (see backend.h).
#pragma once
#include "platform/types.h"

// Prepares the quad system; 0 when the drawing system cannot be had.
int initQuadSystem();

// Opens the screen: a back buffer of exactly width x height pixels, black,
// shown in the window at offset (x, y) of its client area. Sets the frame
// rate limit to 60 when none was set. 0 on failure.
int openScreenInWindow(NativeWindow window, int x, int y, int width, int height,
                       int stretch, int rightMargin, int bottomMargin);
// Frees every sprite and the buffers (releaseAll's screen step).
void closeScreen();

int beginQuads();
void endQuads();
void setQuadBlending(int srcCode, int dstCode);

Quad createQuad(Sprite sprite);
void freeQuad(Quad quad);
bool isQuad(Handle handle);
void zoomQuad(Quad quad, int width, int height);
void drawQuad(Quad quad, int x, int y, int alpha);
void freeAllQuads();

void clearScreen(Colour colour);
int beginFxBuffer();
void endFxBuffer();

// Paces (more than 1/61 s since the previous flip's wait ended), waits for the
// vertical blank where the window system can, then shows the back buffer 1:1.
void flipScreen(int mode = 1);
