// The program's shell: start-up, main loop, shutdown and the two ways of
// telling the user something.
#pragma once
#include <string>

// The whole run; gives the exit code of a normal close (0).
int runProgram();
// Start-up up to the main loop, the loop itself, and the normal shutdown.
void startUp();
void runMainLoop();
void shutDown();

void initSystems();
void openMainWindow();
[[noreturn]] void fatalError(const std::string& text);
void showInfo(const std::string& text);
void releaseAll();

// Where start-up finds its two pictures: TESTGFX in the current directory,
// unless a tool has pointed them elsewhere (an empty raster path means none).
std::string demonstrationPicturePath();
std::string rasterPicturePath();
void overridePicturePaths(const std::string& demonstration, const std::string& raster);
void clearPicturePathOverride();
