// The program's shell: start-up, main loop and shutdown.
#pragma once
#include <string>
#include "app/messages.h"

// The whole run; gives the exit code of a normal close (0). A picture given
// is shown once start-up is done, as if chosen with "Load Source Pic".
int runProgram(const std::string& picture = {});
// Start-up up to the main loop, the loop itself, and the normal shutdown.
void startUp();
void runMainLoop();
void shutDown();

void initSystems();
void openMainWindow();

// Where start-up finds its demonstration picture: TESTGFX in the current
// directory, unless a tool has pointed it elsewhere. The override also
// points loadRaster at the raster picture given (an empty path means none).
std::string demonstrationPicturePath();
void overridePicturePaths(const std::string& demonstration, const std::string& raster);
void clearPicturePathOverride();
