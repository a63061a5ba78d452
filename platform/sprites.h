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
Sprite grabSprite(int x, int y, int width, int height, int mode);
void freeSprite(Sprite sprite);
bool isSprite(Handle handle);
int spriteWidth(Sprite sprite);
int spriteHeight(Sprite sprite);
void setSpriteColourKey(Sprite sprite, Colour colour);
