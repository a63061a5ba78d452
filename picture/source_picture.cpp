// The source and raster pictures: load, fit, present.
#include "picture/source_picture.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/messages.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/sprites.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {
bool rasterOverridden = false;
std::string overriddenRaster;
}  // namespace

std::string testgfxPath(const std::string& name) {
  const std::string here = currentDirectory() + kPathSeparator + "TESTGFX";
  // Started in a folder without TESTGFX (the installed program typed in a
  // terminal anywhere): the installed copy's pictures. sys.ini stays here.
  if (!folderExists(here)) {
    const std::string installed = installedDataFolder();
    if (!installed.empty() && folderExists(installed + "TESTGFX"))
      return installed + "TESTGFX" + kPathSeparator + name;
  }
  return here + kPathSeparator + name;
}

std::string rasterPicturePath() {
  return rasterOverridden ? overriddenRaster : testgfxPath("raster.png");
}

void overrideRasterPicturePath(const std::string& path) {
  rasterOverridden = true;
  overriddenRaster = path;
}

void clearRasterPicturePathOverride() { rasterOverridden = false; }

void registerDecoders() {
  enableJpegDecoder();
  enableTiffDecoder();
  enablePngDecoder();
}

namespace {

// A picture still larger than the room it has after the shrink (any photo
// over 1828 x 1462) is fitted whole into that room instead, its aspect
// kept: the Screen, and the inside area the window can have on the
// desktop's work area. Otherwise the window would outgrow the desktop and
// show only the picture's top-left corner.
void fitIntoRoom(float fullWidth, float fullHeight) {
  float roomWidth = kScreenWidth, roomHeight = kScreenHeight;
  int deskWidth = 0, deskHeight = 0;
  if (windowRoom(app.mainWindow, deskWidth, deskHeight)) {
    roomWidth = std::min(roomWidth, static_cast<float>(deskWidth));
    roomHeight = std::min(roomHeight, static_cast<float>(deskHeight));
  }
  if (app.pictureWidth <= roomWidth && app.pictureHeight <= roomHeight) return;
  // The side that bounds it takes the room's length exactly.
  const float byWidth = roomWidth / fullWidth, byHeight = roomHeight / fullHeight;
  app.pictureWidth = byWidth <= byHeight ? roomWidth : fullWidth * byHeight;
  app.pictureHeight = byWidth <= byHeight ? fullHeight * byWidth : roomHeight;
}

}  // namespace

void loadSourcePicture(const std::string& path) {
  if (isQuad(app.pictureQuad)) freeQuad(app.pictureQuad);
  if (isSprite(app.pictureSprite)) freeSprite(app.pictureSprite);
  app.pictureQuad = 0;
  app.pictureSprite = 0;

  app.pictureSprite = loadSprite(path, kSpriteModePicture);
  if (app.pictureSprite != 0) {
    app.pictureQuad = createQuad(app.pictureSprite);
    app.pictureWidth = static_cast<float>(spriteWidth(app.pictureSprite));
    app.pictureHeight = static_cast<float>(spriteHeight(app.pictureSprite));
  } else {
    // The box keeps its words and adds why the file was refused, for a user
    // who started from a menu and sees no console; the console gets it too
    // (in an unattended run the box's own words already went there).
    const std::string why = lastLoadRefusal();
    showInfo("Can not find:\n" + path + "\nProgram will continue\nReason: " + why);
    if (!unattendedRun()) reportProblem(path + ": " + why);
  }

  // Shrink once. The test also runs on the sizes kept after a failed load.
  const float fullWidth = app.pictureWidth, fullHeight = app.pictureHeight;
  if (app.pictureWidth > kFitWidth || app.pictureHeight > kFitHeight) {
    app.pictureWidth = app.pictureWidth * kShrinkFactor;
    app.pictureHeight = app.pictureHeight * kShrinkFactor;
  }
  fitIntoRoom(fullWidth, fullHeight);

  zoomQuad(app.pictureQuad, nearest(app.pictureWidth), nearest(app.pictureHeight));
  // Zoomed before the fallback below, so it keeps the fitted height.
  zoomQuad(app.rasterQuad, 1, nearest(app.pictureHeight));

  if (app.pictureQuad == 0) {
    showInfo("Can not create gfx");
    examineDesktops();
    app.pictureWidth = static_cast<float>(desktopWidth(0)) * kFallbackFactor;
    app.pictureHeight = static_cast<float>(desktopHeight(0)) * kFallbackFactor;
  } else {
    resizeWindow(app.mainWindow, kKeepPosition, kKeepPosition, nearest(app.pictureWidth),
                 nearest(app.pictureHeight));
  }
}

void loadRaster() {
  const std::string path = rasterPicturePath();
  if (isQuad(app.rasterQuad)) freeQuad(app.rasterQuad);
  if (isSprite(app.rasterSprite)) freeSprite(app.rasterSprite);
  app.rasterQuad = 0;
  app.rasterSprite = 0;

  app.rasterSprite = loadSprite(path, kSpriteModeRaster);
  setSpriteColourKey(app.rasterSprite, kMagenta);
  if (app.rasterSprite != 0) app.rasterQuad = createQuad(app.rasterSprite);
}

void drawPicture() {
  if (app.pictureQuad != 0) drawQuad(app.pictureQuad, 0, 0, kOpaqueAlpha);
}

void presentPicture() {
  beginQuads();
  // Cleared by way of the effects buffer; without one the clear goes
  // straight to the back buffer, with the same result.
  beginFxBuffer();
  clearScreen(kBlack);
  endFxBuffer();
  drawPicture();
  endQuads();
  flipScreen(1);
}
