// Entry point of s3dtool. The one argument it takes, --flip-report FILE,
// records every flip and writes a report on the display's timing when the
// program ends; without it the program reads no command line at all.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "platform/flip_report.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc != 3 || std::strcmp(argv[1], "--flip-report") != 0) {
      std::fprintf(stderr, "usage: s3dtool [--flip-report FILE]\n");
      return 2;
    }
    std::string reason;
    if (!startFlipReport(argv[2], reason)) {
      std::fprintf(stderr, "s3dtool: flip report: %s\n", reason.c_str());
      return 2;
    }
  }
  platformEndProcess(runProgram());
}
