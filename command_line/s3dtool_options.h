// s3dtool's command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "command_line/command_line.h"

struct S3dtoolOptions {
  std::string picture;     // empty: the demonstration picture
  std::string flipReport;  // empty: no flip report
  // For set-ups of today and unattended test rigs.
  int frameRate = -1;           // -1: the default; 0: the display's refresh
  std::string effect;           // a command-line effect name; empty: none
  bool haveShiftA = false, haveShiftB = false;
  std::int32_t shiftA = 0, shiftB = 0;
  double seconds = 0;           // above 0: close after that long
  std::uint8_t failOn = 0;      // FlipFailure bits
};

// Reads the arguments (the program's name first) into `options`; `effects`
// are the command-line effect names.
CommandLineOutcome readS3dtoolCommandLine(const std::vector<std::string>& args,
                                          const std::vector<std::string>& effects, S3dtoolOptions& options);
