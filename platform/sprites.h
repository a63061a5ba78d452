// Sprites and pictures: 2D pictures in the screen's pixel format, loaded from
// files (BMP read here, JPEG/TIFF/PNG through their libraries) or grabbed
// from the current drawing target.
#pragma once
#include <string>
#include "platform/types.h"

namespace s3d {
// The two sprite modes the program asks for. Both make a texture-capable
// sprite, the kind createQuad takes.
constexpr int kSpriteModeRaster = 4;   // the raster picture
constexpr int kSpriteModePicture = 5;  // the source picture and the column strips
}  // namespace s3d

void initSpriteSystem();

// Each appends its decoder to the list loadSprite tries, once.
void enableJpegDecoder();
void enableTiffDecoder();
void enablePngDecoder();
// Empties the decoder list (a fresh run in the same process).
void resetDecoders();

s3d::Sprite loadSprite(const std::string& path, int mode);
// Why the last loadSprite gave 0, in a few words for a person ("no such
// file", "TIFF compression 32946 (Deflate) is not supported"); empty after
// one that gave a sprite.
std::string lastLoadRefusal();
s3d::Sprite grabSprite(int x, int y, int width, int height, int mode);
void freeSprite(s3d::Sprite sprite);
bool isSprite(s3d::Handle handle);
int spriteWidth(s3d::Sprite sprite);
int spriteHeight(s3d::Sprite sprite);
void setSpriteColourKey(s3d::Sprite sprite, s3d::Colour colour);
