// Loading and fitting the source picture, the raster picture, and showing
// the picture once.
#pragma once
#include <string>

// A picture wider or taller than these is shrunk once by kShrinkFactor.
constexpr float kFitWidth = 800.0f;
constexpr float kFitHeight = 600.0f;
constexpr float kShrinkFactor = 0.7f;
constexpr float kFallbackFactor = 0.5f;

void registerDecoders();
void loadSourcePicture(const std::string& path);
void loadRaster();
void presentPicture();
void drawPicture();
