// Entry point of s3dtool. Arguments: --version; --flip-report FILE, which
// records every flip and writes a report on the display's timing when the
// program ends; and one picture to show once started, as a file manager
// hands it over ("Open with", a file dropped on the program).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "platform/flip_report.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::string picture, report;
  bool haveReport = false;
  for (int i = 1; i < argc; ++i) {
    // "/?" is how Windows users ask for the usage.
    const bool option = argv[i][0] == '-' || std::strcmp(argv[i], "/?") == 0;
    if (std::strcmp(argv[i], "--version") == 0 && argc == 2) {
      std::printf("s3dtool %s\n", S3D_VERSION);
      return 0;
    } else if (std::strcmp(argv[i], "--flip-report") == 0 && i + 1 < argc && !haveReport) {
      report = argv[++i];
      haveReport = true;
    } else if (option || !picture.empty() || argv[i][0] == '\0') {
      reportStartupError("usage: s3dtool [--flip-report FILE] [PICTURE] | s3dtool --version");
      return 2;
    } else {
      picture = argv[i];
    }
  }
  std::string reason;
  if (haveReport && !startFlipReport(report, reason)) {
    reportStartupError("s3dtool: flip report: " + reason);
    return 2;
  }
  platformEndProcess(runProgram(picture));
}
