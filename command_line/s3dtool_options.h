// s3dtool's command line.
#pragma once
#include <string>
#include <vector>

#include "command_line/command_line.h"

struct S3dtoolOptions {
  std::string picture;     // empty: the demonstration picture
  std::string flipReport;  // empty: no flip report
};

// Reads the arguments (the program's name first) into `options`.
CommandLineOutcome readS3dtoolCommandLine(const std::vector<std::string>& args, S3dtoolOptions& options);
