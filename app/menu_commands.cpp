// handleMenuCommand: each menu item and keypad key runs to its end here,
// between two iterations of the main loop.
#include "app/menu_commands.h"

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/settings.h"
#include "picture/columns.h"
#include "picture/source_picture.h"
#include "platform/flip_report.h"
#include "platform/screen.h"
#include "platform/windowing.h"
#include "render/effect_table.h"
#include "render/effects.h"

using namespace s3d;

const char* const kPictureFilePatterns =
    "IMAGEFILES (*)|*.*|(*.TIFF)|*.tiff|(*.JPG)|*.jpg|(*.JPEG)|*.jpeg|(*.png)|*.png|(*.BMP)|*.bmp";

namespace {

// The flip report's account of the run: the effect, its picture and the
// shifts, told again whenever one of them changes.
void tellFlipReport() {
  if (const EffectRow* effect = effectRow(app.effectMode))
    noteFlipRunEffect(effect->name, app.picturePath, app.shiftA, app.shiftB);
}

// Both shifts move together and wrap modulo 2^32.
void moveShifts(std::int32_t step) {
  app.shiftA = static_cast<std::int32_t>(static_cast<std::uint32_t>(app.shiftA) + static_cast<std::uint32_t>(step));
  app.shiftB = static_cast<std::int32_t>(static_cast<std::uint32_t>(app.shiftB) + static_cast<std::uint32_t>(step));
  app.shiftsInTitle = true;
  showWindowTitle();
  tellFlipReport();
}

}  // namespace

// An effect reloads the picture from its file every time, so the user sees
// it plain once before the effect takes over.
void chooseEffect(const EffectRow& effect) {
  app.effectMode = effect.mode;
  // The menu shows which effect runs.
  for (const EffectRow& row : effectTable()) checkMenuItem(app.mainWindow, row.mode, row.mode == effect.mode);
  // A drawing effect's time starts with the plain picture: the wait before
  // it was the user's, not the display's. (The main loop marks the rest.)
  if (effectDraws(effect.mode)) noteFlipPause(PauseNoEffect, false);
  tellFlipReport();
  loadSourcePicture(app.picturePath);
  presentPicture();
  rezoomPicture();
  sliceColumns();
  if (effect.startsOnBlack) {
    beginQuads();
    clearScreen(kBlack);
    endQuads();
  }
}

namespace {

void loadSourcePic() {
  const std::string path = openFileRequester("LOAD SOURCE-PICTURE", app.picturePath, kPictureFilePatterns, 0);
  if (!path.empty() && path[0] != '\0') {
    showChosenPicture(path);
  } else {
    readSettings();
    tellFlipReport();
  }
}

}  // namespace

void showChosenPicture(const std::string& path) {
  app.picturePath = path;
  loadSourcePicture(app.picturePath);
  presentPicture();
  sliceColumns();
  rezoomPicture();
  readSettings();
  tellFlipReport();
}

void handleMenuCommand(int event) {
  if (event != MenuEvent) return;
  switch (eventMenuId()) {
    case MenuShiftDown:
      moveShifts(-1);
      break;
    case MenuShiftUp:
      moveShifts(1);
      break;
    case MenuSaveSystemStatus:
      saveSettings();
      break;
    case MenuLoadSourcePic:
      loadSourcePic();
      break;
    default:
      if (const EffectRow* effect = effectRow(eventMenuId())) chooseEffect(*effect);
      break;
  }
}
