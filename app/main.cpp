// Entry point of s3dtool. Its options (command_line/s3dtool_options.cpp):
// --help, --version; --flip-report FILE, which records every flip and
// writes a report on the display's timing when the program ends; and one
// picture to show once started, as a file manager hands it over ("Open
// with", a file dropped on the program).
#include <string>
#include <vector>

#include "app/shell.h"
#include "command_line/s3dtool_options.h"
#include "platform/flip_report.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  S3dtoolOptions options;
  const CommandLineOutcome outcome = readS3dtoolCommandLine(programArguments(argc, argv), options);
  if (!outcome.run) {
    // Help and the version are information, not an error, also where a
    // box shows them.
    if (outcome.exitCode == 0)
      reportStartupOutput(outcome.text);
    else
      reportStartupError(outcome.text);
    return outcome.exitCode;
  }
  std::string reason;
  if (!options.flipReport.empty() && !startFlipReport(options.flipReport, reason)) {
    reportStartupError("s3dtool: flip report: " + reason);
    return 2;
  }
  platformEndProcess(runProgram(options.picture));
}
