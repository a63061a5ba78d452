// The stereo effects: two half-frames per call, even columns then odd.
#pragma once
#include <cstdint>

void renderEffect(std::int8_t mode);
// True for the modes renderEffect draws and flips (2, 6, 7, 11); the others
// return at once.
bool effectDraws(std::int8_t mode);

void drawAquaConturEven();
void drawAquaConturOdd();
void drawOnePixVScanEven();
void drawOnePixVScanOdd();
void drawDynamicVScanEven();
void drawDynamicVScanOdd();
void drawVScanLineEven();
void drawVScanLineOdd();
