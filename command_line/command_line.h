// What reading a program's command line decided, in plain types: the
// programs include this and their own options header, never the parser.
#pragma once
#include <string>

struct CommandLineOutcome {
  // False: the program stops at once with `exitCode` after showing `text`.
  bool run = true;
  int exitCode = 0;
  // The usage (--help) or the version (exit 0), for standard output; or
  // why the command line was refused, with the usage line (exit 2), for
  // standard error.
  std::string text;
};
