// The stereo effects: two half-frames per call, even columns then odd.
#pragma once
#include "app/app_state.h"

void renderEffect(s3d::EffectMode mode);
// True for the modes renderEffect draws and flips (AquaContur, OnePixVScan,
// DynamicVScan, VScanLine); for the others it returns at once.
bool effectDraws(s3d::EffectMode mode);

void drawAquaConturEven();
void drawAquaConturOdd();
void drawOnePixVScanEven();
void drawOnePixVScanOdd();
void drawDynamicVScanEven();
void drawDynamicVScanOdd();
void drawVScanLineEven();
void drawVScanLineOdd();
