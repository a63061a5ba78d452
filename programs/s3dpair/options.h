// s3dpair's command line.
#pragma once
#include <string>
#include <vector>

#include "command_line/command_line.h"

struct S3dpairOptions {
  std::vector<std::string> pictures;  // one stereo picture, or the left then the right view
  std::string out, layout;            // layout empty: by the picture's kind
  bool cross = false, swap = false;
};

// Reads the arguments (the program's name first) into `options`.
CommandLineOutcome readS3dpairCommandLine(const std::vector<std::string>& args, S3dpairOptions& options);
// A command line refused after reading it (options that do not go
// together), in the same words as one refused while reading.
CommandLineOutcome refuseS3dpairCommandLine(const std::string& why);
