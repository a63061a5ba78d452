// The program's shell: start-up, main loop and shutdown.
#pragma once
#include <cstdint>
#include <string>
#include "app/messages.h"

// What the command line asks of a run.
struct RunOptions {
  // Shown once start-up is done, as if chosen with "Load Source Pic".
  std::string picture;
  // A command-line effect name: chosen right after start-up (and after the
  // picture), exactly as from the menu. Empty: none.
  std::string effect;
  // In place of sys.ini's shifts at start-up only; a later load reads sys.ini.
  bool haveShiftA = false, haveShiftB = false;
  std::int32_t shiftA = 0, shiftB = 0;
  // Above 0: the window closes after this many seconds, as if the user
  // closed it.
  double seconds = 0;
  // Nobody is there to answer a box (--seconds or --fail-on): messages go
  // to standard error and the report, and a picture that cannot be shown
  // ends the run at once with kExitPictureNotShown.
  bool unattended = false;
};

// Exit codes of the program's own; 2 is the command line's, 4 and 9 to 15
// the flip report's (platform/flip_report.h).
constexpr int kExitStartUpFailed = 1;
constexpr int kExitPictureNotShown = 3;

// The whole run; gives the exit code of a normal close (0).
int runProgram(const RunOptions& options);
int runProgram(const std::string& picture = {});
// Start-up up to the main loop, the loop itself, and the normal shutdown.
void startUp();
// closeAt: the clock reading (clockNow) at which the loop ends as if the
// window had been closed; 0 never.
void runMainLoop(std::int64_t closeAt = 0);
void shutDown();

void initSystems();
void openMainWindow();

// Where start-up finds its demonstration picture: TESTGFX in the current
// directory, unless a tool has pointed it elsewhere. The override also
// points loadRaster at the raster picture given (an empty path means none).
std::string demonstrationPicturePath();
void overridePicturePaths(const std::string& demonstration, const std::string& raster);
void clearPicturePathOverride();
