// Loading and fitting the source picture, the raster picture, and showing
// the picture once.
#pragma once
#include <string>

namespace s3d {
// A picture wider or taller than these is shrunk once by kShrinkFactor.
constexpr float kFitWidth = 800.0f;
constexpr float kFitHeight = 600.0f;
constexpr float kShrinkFactor = 0.7f;
constexpr float kFallbackFactor = 0.5f;
}  // namespace s3d

// NAME in the TESTGFX folder of the current directory. The directory text
// already ends in a separator; the doubled one that follows is harmless to
// the file system and shown as formed.
std::string testgfxPath(const std::string& name);
// The raster picture loadRaster loads: TESTGFX/raster.png, formed at each
// call, unless a tool has pointed it elsewhere (an empty path means none).
std::string rasterPicturePath();
void overrideRasterPicturePath(const std::string& path);
void clearRasterPicturePathOverride();

void registerDecoders();
void loadSourcePicture(const std::string& path);
void loadRaster();
void presentPicture();
void drawPicture();
