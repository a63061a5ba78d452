// Shared pieces of the benchmark program: a scratch folder, pictures made by
// our own code, running the program on the scripted window system, and the
// figures that end up in the report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"


namespace bench {

// A folder for this run's pictures and outputs, removed at exit.
const std::string& scratchDir();
std::string scratchPath(const std::string& name);

// A photo-like picture: smooth gradients, ripples and a little noise, never
// pure black or magenta, so every texel is drawn wherever it lands.
std::vector<s3d::Pixel> photoPixels(int width, int height, std::uint32_t seed);
// A raster like the bundled one: coloured lines with magenta gaps.
std::vector<s3d::Pixel> rasterPixels(int width, int height);

bool writePngFile(const std::string& path, int width, int height, const std::vector<s3d::Pixel>& pixels);
bool writeJpegFile(const std::string& path, int width, int height, const std::vector<s3d::Pixel>& pixels,
                   int quality);

// The pictures the benchmarks use, made on first request.
struct Pictures {
  std::string worstCase;  // 1828 x 1462 PNG: fitted 1279.6 x 1023.4, R = 1280
  std::string raster;     // 16 x 256 PNG
  std::string png1024;    // 1024 x 768
  std::string jpeg1024;   // 1024 x 768
  std::string png2000;    // 2000 x 1500
  std::string jpeg4000;   // 4000 x 3000, a phone photo
  // The program's own start-up pictures (TESTGFX of the source tree), or
  // the 1024 x 768 PNG and the raster above where the tree is not known.
  std::string demo, demoRaster;
};
const Pictures& pictures();

// A clock whose every look moves on a whole second, so flips never wait.
void useJumpingClock();

// Starts the program on the scripted window system with these pictures;
// the presenter keeps no frames (as a display, it only shows them).
void startProgram(const std::string& picture, const std::string& raster);
void stopProgram();
// Runs a menu command as the main loop would.
void runMenu(int menuId);

// One figure of the report, in milliseconds (or another unit for counts).
struct Figure {
  std::string name;
  double value = 0.0;
  std::string unit = "ms";
  bool measured = false;
  std::string note;  // why it was not measured, or how it was
};

// Timings kept by the benchmark reporter, by benchmark name (median of the
// repetitions when there are several), in milliseconds per iteration.
void recordTiming(const std::string& name, double milliseconds);
bool timingOf(const std::string& name, double& milliseconds);

}  // namespace bench
