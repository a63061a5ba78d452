// Entry point of s3dtool. Its options (command_line/s3dtool_options.cpp):
// --help, --version; --flip-report FILE, which records every flip and
// writes a report on the display's timing when the program ends; the
// frame rate; for unattended runs an effect, the shifts, a time limit and
// what the report fails on; and one picture to show once started, as a
// file manager hands it over ("Open with", a file dropped on the program).
#include <string>
#include <vector>

#include "app/shell.h"
#include "command_line/s3dtool_options.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/timing.h"
#include "render/effect_table.h"

int main(int argc, char** argv) {
  std::vector<std::string> effects;
  for (const s3d::EffectRow& row : s3d::effectTable()) effects.push_back(row.name);
  S3dtoolOptions options;
  const CommandLineOutcome outcome = readS3dtoolCommandLine(programArguments(argc, argv), effects, options);
  if (!outcome.run) {
    // Help and the version are information, not an error, also where a
    // box shows them.
    if (outcome.exitCode == 0)
      reportStartupOutput(outcome.text);
    else
      reportStartupError(outcome.text);
    return outcome.exitCode;
  }
  if (options.frameRate >= 0) setFrameRate(options.frameRate);
  std::string reason;
  if (!options.flipReport.empty() && !startFlipReport(options.flipReport, reason)) {
    reportStartupError("s3dtool: flip report: " + reason);
    return 2;
  }
  settleFlipReport(kStartUpSettleSeconds);
  if (options.failOn != 0) failFlipReportOn(options.failOn);
  RunOptions run;
  run.picture = options.picture;
  run.effect = options.effect;
  run.haveShiftA = options.haveShiftA;
  run.haveShiftB = options.haveShiftB;
  run.shiftA = options.shiftA;
  run.shiftB = options.shiftB;
  run.seconds = options.seconds;
  run.unattended = options.seconds > 0 || options.failOn != 0;
  platformEndProcess(runProgram(run));
}
