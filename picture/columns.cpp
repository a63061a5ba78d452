// sliceColumns and rezoomPicture.
#include "picture/columns.h"

#include <cmath>
#include <limits>

#include "app/app_state.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/sprites.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

// ceil(v) as a pixel count; sizes here are never negative or huge, but a
// NaN or an absurd float must not become undefined behaviour.
int ceilCount(float v) {
  if (!(v > 0.0f)) return 0;
  const double c = std::ceil(static_cast<double>(v));
  return c >= std::numeric_limits<int>::max() - 1 ? std::numeric_limits<int>::max() - 1 : static_cast<int>(c);
}
}  // namespace

std::string pictureWindowTitle(int width, int height) {
  // A file that did not load is not what the window shows.
  std::string name = "no picture";
  if (app.pictureQuad != 0) {
    const std::string& path = app.picturePath;
    const std::size_t cut = path.find_last_of(kPathSeparator);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
  }
  return "S3D - " + name + " - " + std::to_string(width) + " x " + std::to_string(height);
}

void sliceColumns() {
  app.viewWidth = app.pictureWidth;
  app.viewHeight = app.pictureHeight;
  const int width = ceilCount(app.viewWidth);
  const int height = ceilCount(app.viewHeight);

  for (std::size_t x = 0; x < app.columnSprites.size(); ++x) {
    if (isSprite(app.columnSprites[x])) freeSprite(app.columnSprites[x]);
    if (isQuad(app.columnQuads[x])) freeQuad(app.columnQuads[x]);
  }
  app.columnSprites.assign(static_cast<std::size_t>(width) + 1, 0);
  app.columnQuads.assign(static_cast<std::size_t>(width) + 1, 0);

  // One more strip than whole columns: column `width` is always cut too.
  for (int x = 0; x <= width; ++x) {
    const Sprite strip = grabSprite(x, 0, 1, height, kSpriteModePicture);
    app.columnSprites[x] = strip;
    if (strip == 0) continue;
    setSpriteColourKey(strip, kMagenta);
    app.columnQuads[x] = createQuad(strip);
    if (app.columnQuads[x] != 0) zoomQuad(app.columnQuads[x], 1, spriteHeight(strip));
  }

  resizeWindow(app.mainWindow, kKeepPosition, kKeepPosition, width, height);
  app.pictureTitle = pictureWindowTitle(width, height);
  showWindowTitle();
}

void showWindowTitle() {
  std::string title = app.pictureTitle;
  if (app.shiftsInTitle) title += " - shifts " + std::to_string(app.shiftA) + ", " + std::to_string(app.shiftB);
  setWindowTitle(app.mainWindow, title);
}

void rezoomPicture() {
  app.widthRatio = app.viewWidth / app.pictureWidth;
  app.heightRatio = app.viewHeight / app.pictureHeight;
  if (app.pictureQuad == 0) return;
  zoomQuad(app.pictureQuad, nearest(app.pictureWidth * app.widthRatio),
           nearest(app.pictureHeight * app.heightRatio));
}
