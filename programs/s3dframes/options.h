// s3dframes' command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "command_line/command_line.h"

struct S3dframesOptions {
  std::string picture, effect, raster, out, flipReport;
  std::int32_t shiftA = 0, shiftB = 0;
  bool seeded = false;
  std::uint32_t seed = 0;
  long calls = 1;
  int desktopWidth = 1920, desktopHeight = 1080;
  int frameRate = -1;  // -1: the default; 0: the display's refresh
  int refreshHz = 0;   // a simulated display's refresh rate; 0: no display
};

// Reads the arguments (the program's name first) into `options`; `effects`
// are the names --effect takes.
CommandLineOutcome readS3dframesCommandLine(const std::vector<std::string>& args,
                                            const std::vector<std::string>& effects, S3dframesOptions& options);
