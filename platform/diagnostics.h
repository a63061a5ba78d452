// Read-only views into platform objects, for tests and tools (s3dframes).
#pragma once
#include "platform/types.h"

int liveSpriteCount();
int liveQuadCount();
int liveFileCount();
int liveWindowCount();  // realised by the window system

// The back buffer (nullptr with no screen). Row stride is width.
const s3d::Pixel* screenPixels(int* width, int* height);
// A sprite's pixels (nullptr for a bad handle). Row stride is width.
const s3d::Pixel* spritePixels(s3d::Sprite sprite, int* width, int* height);
s3d::Colour spriteColourKey(s3d::Sprite sprite);
// A quad's zoomed size and sprite; false for a bad handle.
bool quadInfo(s3d::Quad quad, int* width, int* height, s3d::Sprite* sprite);
