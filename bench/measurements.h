// The figures that are not loops of one call: pacing on the real clock,
// start-up to the first presented frame, and peak memory of s3dframes.
#pragma once
#include <string>

namespace bench {

struct PacingFigures {
  bool measured = false;
  int flips = 0;
  double nominalMs = 0;  // frequency / 61 ticks
  double minMs = 0, medianMs = 0, p99Ms = 0, maxMs = 0;
  double p99DeviationMs = 0;  // 99th percentile of |interval - nominal|
  double cpuShare = 0;        // CPU time over wall time
  int lateFlips = 0;          // intervals more than 0.5 ms off nominal
  double waitedMs = -1;       // ready to run but not running (-1: unknown)
  std::string note;
};
// Drives `flips` half-frames of Dynamic VSCAN on the worst-case picture with
// the system clock, timing each flip's return.
PacingFigures measurePacing(int flips);

struct StartupFigures {
  bool measured = false;
  double firstFrameMs = 0;  // start-up entered to the first flip's pacing
  double wholeMs = 0;       // the whole start-up, slicing and raster included
  std::string note;
};
// Each run in a fresh child process, so buffers are new memory; the median.
StartupFigures measureHeadlessStartup(int runs);

struct WindowStartup {
  bool measured = false;
  double firstFrameMs = 0;  // process start to the first present it logs
  std::string note;
};
// s3dtool on the display in DISPLAY (Xvfb under tools/dev.sh bench).
WindowStartup measureWindowStartup(int runs);

struct MemoryFigures {
  bool measured = false;
  double peakMiB = 0;       // s3dframes with the 2000 x 1500 picture
  double baselineMiB = 0;   // s3dframes with a 16 x 16 picture
  std::string note;
};
MemoryFigures measureFramesMemory();

// The modes in which the measurements run this program again as a fresh
// child; -1 when the arguments ask for none of them, else the exit code.
//   --startup-child DEMO RASTER   prints "first-frame-ms whole-ms"
//   --peak-child PROGRAM ARGS...  runs it, prints its peak memory in KiB
int runChildMode(int argc, char** argv);

}  // namespace bench
