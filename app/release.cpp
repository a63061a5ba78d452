// releaseAll: frees whatever still exists, by kind, in a fixed order. Each
// step skips what is not there, so it is safe at any point of start-up.
// fatalError: the way out of a start-up that cannot go on.
#include "app/app_state.h"
#include "app/messages.h"
#include "app/release.h"
#include "app/shell.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/windowing.h"

using namespace s3d;

void releaseAll() {
  closeAllWindows();
  freeAllQuads();
  releaseMouse();
  closeScreen();  // frees every sprite with the buffers
  releaseKeyboard();
  closeAllFiles();
  releasePlatformMemory();
  releaseDesktopLibrary();

  // The objects are gone; no handle may name them any more.
  app.mainWindow = 0;
  app.pictureSprite = app.pictureQuad = 0;
  app.rasterSprite = app.rasterQuad = 0;
  for (Sprite& s : app.columnSprites) s = 0;
  for (Quad& q : app.columnQuads) q = 0;
}

void fatalError(const std::string& text) {
  showInfo(text);
  releaseAll();
  // A start-up failure must not look like success to whoever started us.
  platformEndProcess(kExitStartUpFailed);
}
