// The stereo effects: two half-frames per call, even columns then odd.
#pragma once
#include "app/app_state.h"

void renderEffect(s3d::EffectMode mode);
// True for the modes whose row in the table of effects has half-frame
// routines: renderEffect draws and flips those; for the others it returns at
// once.
bool effectDraws(s3d::EffectMode mode);

// The half-frame routines: everything a half-frame draws between beginQuads
// and endQuads.
void drawAquaConturEven();
void drawAquaConturOdd();
void drawOnePixVScanEven();
void drawOnePixVScanOdd();
void drawDynamicVScanEven();
void drawDynamicVScanOdd();
void drawVScanLineEven();
void drawVScanLineOdd();
