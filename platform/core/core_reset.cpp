// The state the drawing core keeps between calls, all in one list, and
// resetCore, which brings the objects and caches of it back to a fresh
// process. Anything new kept at file level in platform/core belongs here.
//
// Objects, freed by resetCore:
//   scene_state.cpp ScreenState: the back and effects buffers, the
//                   scene, the waiting clear and draws, the blend codes
//   sprite_objects.cpp  the sprite and quad tables; the last snapshot
//                   and the spare snapshot memory
//   sprites.cpp     the decoder list
//   raster/draw_batch.cpp  the batch being drawn (emptied by every flush)
//   raster/resample_cache.cpp  the resampled sprites (by closeScreen)
//   raster/reference_rasteriser.cpp  scratch of one draw, no state
//   files.cpp       the file table (open files are closed, writes flushed)
//   timing.cpp      the pacing reference of the previous flip
// Kept, because a test or tool sets them on purpose before the program
// starts (each has its own reset):
//   faults.cpp      injected faults (clearFaults)
//   timing.cpp      the clock (useSystemClock) and the random generator
//                   (seedRandom)
//   raster/kernel_choice.cpp  the kernel choice (chooseDrawKernels)
//   flip_record.cpp the flip report being recorded (startFlipReport, written
//                   once as the process ends)
//   installed_data.cpp  a test's installed data folder
//                   (overrideInstalledDataFolder with empty text)
// Never reset, by design:
//   scene_state.cpp the count of buffer changes (a snapshot of an
//                   earlier screen must never match a later one)
//   raster/sprite_pixels.cpp  sprite serial numbers (a cache must never
//                   take a later sprite for an earlier one)
//   files_posix.cpp the counter in temporary file names
//   handle tables   slot generations (a stale handle never names a new object)
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/sprites.h"
#include "platform/timing.h"

void resetCore() {
  freeAllQuads();
  closeScreen();  // every sprite, the buffers, waiting draws, caches
  closeAllFiles();
  resetDecoders();
  resetPacing();
}
