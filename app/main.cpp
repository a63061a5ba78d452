// Entry point of s3dtool. Arguments: --version; --flip-report FILE, which
// records every flip and writes a report on the display's timing when the
// program ends; and one picture to show once started, as a file manager
// hands it over ("Open with", a file dropped on the program).
#include <cstddef>
#include <string>
#include <vector>

#include "app/shell.h"
#include "platform/flip_report.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = programArguments(argc, argv);
  const std::size_t count = args.size();
  std::string picture, report;
  bool haveReport = false;
  for (std::size_t i = 1; i < count; ++i) {
    const std::string& arg = args[i];
    // "/?" is how Windows users ask for the usage.
    const bool option = (!arg.empty() && arg[0] == '-') || arg == "/?";
    if (arg == "--version" && count == 2) {
      reportStartupOutput(std::string("s3dtool ") + S3D_VERSION);
      return 0;
    } else if (arg == "--flip-report" && i + 1 < count && !haveReport) {
      report = args[++i];
      haveReport = true;
    } else if (option || !picture.empty() || arg.empty()) {
      reportStartupError("usage: s3dtool [--flip-report FILE] [PICTURE] | s3dtool --version");
      return 2;
    } else {
      picture = arg;
    }
  }
  std::string reason;
  if (haveReport && !startFlipReport(report, reason)) {
    reportStartupError("s3dtool: flip report: " + reason);
    return 2;
  }
  platformEndProcess(runProgram(picture));
}
