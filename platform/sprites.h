// Sprites and pictures: 2D pictures in the screen's pixel format, loaded from
// files (BMP read here, JPEG/TIFF/PNG through their libraries) or grabbed
// from the current drawing target.
#pragma once
#include <string>
#include "platform/types.h"

void initSpriteSystem();

// Each appends its decoder to the list loadSprite tries, once.
void enableJpegDecoder();
void enableTiffDecoder();
void enablePngDecoder();
// Empties the decoder list (a fresh run in the same process).
void resetDecoders();

// Mode 4 and 5 both ask for a texture-capable sprite (one createQuad takes).
Sprite loadSprite(const std::string& path, int mode);
// Why the last loadSprite gave 0, in a few words for a person ("no such
// file", "TIFF compression 32946 (Deflate) is not supported"); empty after
// one that gave a sprite.
std::string lastLoadRefusal();
Sprite grabSprite(int x, int y, int width, int height, int mode);
void freeSprite(Sprite sprite);
bool isSprite(Handle handle);
int spriteWidth(Sprite sprite);
int spriteHeight(Sprite sprite);
void setSpriteColourKey(Sprite sprite, Colour colour);
