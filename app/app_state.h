// The one program-wide state record, its constants, and nearest(), the
// rounding every part uses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/types.h"
#include "platform/windowing.h"

namespace s3d {

// An effect's mode is also its menu item's id; the rest of what an effect is
// stands in its row of the table of effects (render/effect_table.h).
enum EffectMode : std::int8_t {
  None = 0,
  AquaContur = 2,
  NoS3D = 3,
  OnePixVScan = 6,
  DynamicVScan = 7,
  VScanLine = 11,
};

enum MenuId : int {
  MenuLoadSourcePic = 1,
  MenuAquaContur = AquaContur,
  MenuNoS3D = NoS3D,
  MenuOnePixVScan = OnePixVScan,
  MenuDynamicVScan = DynamicVScan,
  MenuShiftDown = 8,
  MenuShiftUp = 9,
  MenuSaveSystemStatus = 10,
  MenuVScanLine = VScanLine,
};

constexpr int kVirtualKeyNumpadPlus = 107;
constexpr int kVirtualKeyNumpadMinus = 109;
constexpr int kInitialColumnCount = 1025;
// The Screen's back buffer, opened at the window's top-left.
constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 1024.0f;

struct AppState {
  WindowId mainWindow = 0;
  std::int32_t screenOpened = 0;
  std::int32_t lastEvent = 0;
  EffectMode effectMode = None;
  std::int32_t shiftA = 0;
  std::int32_t shiftB = 0;
  float windowX = 0.0f, windowY = 0.0f;
  float viewWidth = 0.0f, viewHeight = 0.0f;
  float pictureWidth = 0.0f, pictureHeight = 0.0f;
  float widthRatio = 0.0f, heightRatio = 0.0f;
  std::string picturePath;
  Sprite pictureSprite = 0;
  Quad pictureQuad = 0;
  Sprite rasterSprite = 0;
  Quad rasterQuad = 0;
  std::vector<Sprite> columnSprites;
  std::vector<Quad> columnQuads;
  // The title sliceColumns gave the window, and whether the user has moved
  // the shifts this run (from then on the title shows them too).
  std::string pictureTitle;
  bool shiftsInTitle = false;
};

}  // namespace s3d

extern s3d::AppState app;

// nearest(v): the nearest integer, halves to the even neighbour. Values out
// of the 32-bit range saturate instead of invoking undefined behaviour.
std::int32_t nearest(float v);
