// Start-up, the main loop and the normal shutdown.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/release.h"
#include "app/settings.h"
#include "app/shell.h"
#include "picture/columns.h"
#include "picture/source_picture.h"
#include "platform/files.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/sprites.h"
#include "platform/timing.h"
#include "platform/windowing.h"
#include "render/effect_table.h"
#include "render/effects.h"

using namespace s3d;

namespace {
bool pathOverridden = false;
std::string overriddenDemonstration;
}  // namespace

std::string demonstrationPicturePath() {
  return pathOverridden ? overriddenDemonstration : testgfxPath("XXXDEMO.png");
}

void overridePicturePaths(const std::string& demonstration, const std::string& raster) {
  pathOverridden = true;
  overriddenDemonstration = demonstration;
  overrideRasterPicturePath(raster);
}

void clearPicturePathOverride() {
  pathOverridden = false;
  clearRasterPicturePathOverride();
}

void initSystems() {
  initSpriteSystem();
  if (initQuadSystem() == 0) fatalError("Can not init 3DGFXSYSTEM");
  if (initMouse() == 0) fatalError("Can not init Mouse!");
  examineMouse();
}

void openMainWindow() {
  const int x = nearest(app.windowX), y = nearest(app.windowY);
  const int width = nearest(app.viewWidth), height = nearest(app.viewHeight);

  app.mainWindow = openWindow(x, y, width, height, "S3D-SourceWindow");
  if (app.mainWindow == 0) fatalError("Can not open source window");

  if (createMenu(windowHandle(app.mainWindow)) == 0) {
    showInfo("Can not create menu\nwill show demo pic");
  } else {
    menuTitle("Project");
    menuItem(MenuLoadSourcePic, "Load Source Pic");
    menuItem(MenuSaveSystemStatus, "Save System Status");
    menuTitle("PictureEffect");
    for (const EffectRow& effect : effectTable()) menuItem(effect.mode, effect.menuText);
  }

  // The keypad keys work with or without a menu bar.
  addKeyboardShortcut(app.mainWindow, kVirtualKeyNumpadPlus, MenuShiftUp);
  addKeyboardShortcut(app.mainWindow, kVirtualKeyNumpadMinus, MenuShiftDown);

  app.screenOpened = openScreenInWindow(windowHandle(app.mainWindow), x, y, width, height, 0, 0, 0);
  if (app.screenOpened == 0) fatalError("Can not open source screen");
}

void startUp() {
  app = AppState{};
  platformStartup();
  resetCore();  // a run after an earlier one in the same process starts afresh
  app.columnSprites.assign(kInitialColumnCount, 0);
  app.columnQuads.assign(kInitialColumnCount, 0);
  initSystems();
  registerDecoders();

  app.pictureWidth = 1.0f;
  app.pictureHeight = 1.0f;
  app.picturePath.clear();
  app.pictureQuad = app.pictureSprite = 0;
  app.shiftA = app.shiftB = 0;
  app.screenOpened = app.lastEvent = 0;
  app.windowX = app.windowY = 0.0f;
  app.viewHeight = kScreenHeight;
  app.viewWidth = kScreenWidth;
  app.mainWindow = 0;

  openMainWindow();

  const std::string path = demonstrationPicturePath();
  loadSourcePicture(path);
  app.picturePath = path;
  presentPicture();
  sliceColumns();
  loadRaster();
  readSettings();
}

namespace {
// One flip interval (flipScreen waits more than 1/61 s), whole milliseconds.
constexpr int kIdleWaitMilliseconds = 1000 / 61;
}  // namespace

void runMainLoop(std::int64_t closeAt) {
  for (;;) {
    noteFlipPause(PauseNoEffect, !effectDraws(app.effectMode));
    renderEffect(app.effectMode);
    // Without flips nothing paces the loop: rather than spin, the poll waits
    // for the next event, never longer than the flip a drawing effect makes.
    app.lastEvent = effectDraws(app.effectMode) ? pollWindowEvent() : waitWindowEvent(kIdleWaitMilliseconds);
    // The time is up: the same close as the user's, whatever came meanwhile.
    if (closeAt != 0 && clockNow() >= closeAt) app.lastEvent = CloseEvent;
    if (app.lastEvent != 0) handleMenuCommand(app.lastEvent);
    if (app.lastEvent == CloseEvent) break;
  }
}

void shutDown() {
  closeWindow(app.mainWindow);
  app.mainWindow = 0;
  releaseAll();
}

namespace {
// An unattended run tests what is on screen: without its picture there is
// nothing to test, and a run that went on would pass a black window.
void endWithoutPicture() {
  showInfo("the picture could not be shown: the run ends with exit code " + std::to_string(kExitPictureNotShown));
  releaseAll();
  platformEndProcess(kExitPictureNotShown);
}
}  // namespace

int runProgram(const RunOptions& options) {
  setUnattendedRun(options.unattended);
  startUp();
  const std::int64_t started = clockNow();
  // The demonstration picture may be missing where another is named.
  if (!options.picture.empty()) showChosenPicture(options.picture);
  if (options.unattended && app.pictureQuad == 0) endWithoutPicture();
  if (options.haveShiftA) app.shiftA = options.shiftA;
  if (options.haveShiftB) app.shiftB = options.shiftB;
  if (const EffectRow* effect = effectNamed(options.effect)) chooseEffect(*effect);
  // The effect loads the picture afresh.
  if (options.unattended && app.pictureQuad == 0) endWithoutPicture();
  std::int64_t closeAt = 0;
  if (options.seconds > 0)
    closeAt = started + std::max<std::int64_t>(1, std::llround(options.seconds * static_cast<double>(clockFrequency())));
  runMainLoop(closeAt);
  shutDown();
  setUnattendedRun(false);
  return 0;
}

int runProgram(const std::string& picture) {
  RunOptions options;
  options.picture = picture;
  return runProgram(options);
}
