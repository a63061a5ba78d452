// s3dtool's options: every option the program takes is added here.
#include "command_line/s3dtool_options.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "command_line/parser.h"
#include "platform/flip_report.h"

namespace {
// Seconds above 0, at most a day: a plain decimal, no exponent, no sign.
bool readSeconds(const std::string& text, double& seconds) {
  // Only digits and points get past this, so strtod never sees the signs, exponents, spaces,
  // hexadecimal, "inf" or "nan" it would otherwise accept.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  // The end check refuses text that strtod reads only in part: for "1.2.3" it stops after "1.2",
  // and for "." it converts nothing. A run of digits too long for a double becomes infinity, which
  // isfinite refuses.
  return end == text.c_str() + text.size() && std::isfinite(seconds) && seconds > 0 && seconds <= 86400;
}

// A comma-separated list of late, swap and cadence.
bool readFailOn(const std::string& text, std::uint8_t& kinds) {
  kinds = 0;
  std::size_t start = 0;
  while (true) {
    // For "late,swap" the first comma is at 4, so the kind is "late" and start becomes 5; the next
    // search finds no comma and the kind is the rest, "swap". A trailing comma leaves start at the
    // text's size, where substr gives an empty kind, which is refused. A repeated kind just sets
    // its bit again.
    const std::size_t comma = text.find(',', start);
    const std::string kind = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (kind == "late")
      kinds |= FailLate;
    else if (kind == "swap")
      kinds |= FailSwap;
    else if (kind == "cadence")
      kinds |= FailCadence;
    else
      return false;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

// The parser writes most values straight into `o` while it reads, so after a refusal `o` may be
// partly filled and only the outcome counts.
CommandLineOutcome readS3dtoolCommandLine(const std::vector<std::string>& args,
                                          const std::vector<std::string>& effects, S3dtoolOptions& o) {
  ProgramCommandLine line;
  setUpCommandLine(line, "s3dtool", "[OPTIONS] [--] [PICTURE]",
                   "Shows PICTURE (at start TESTGFX/XXXDEMO.png of the current folder) 1:1 in a window and,\n"
                   "once an effect is chosen from the PictureEffect menu, its even and odd pixel columns\n"
                   "flip after flip, for testing stereoscopic (S3D) output.");
  line.version = std::string("s3dtool ") + S3D_VERSION;
  CLI::App& app = line.app;
  app.add_option("--flip-report", o.flipReport,
                 "record every flip; when the window closes, write a report on\n"
                 "the display's timing to FILE (JSON; FILE.html: a page and the JSON)")
      ->type_name("FILE")
      ->check(notEmpty("file name"));
  addFrameRate(line, o.frameRate,
               "flip at most N times a second (1 to 1000, default 60: each flip waits\n"
               "more than 1/(N+1) s), or with `display` on every refresh of the display;\n"
               "on a 120 Hz or 144 Hz set-up use 120, 144 or display");
  addEffect(line, o.effect, "start with this effect, as if chosen from the menu", effects);
  // The returned options belong to line.app; they are kept to ask after parsing whether each was
  // given.
  CLI::Option* shiftA =
      addWholeNumber(line, "--shift-a", o.shiftA, INT32_MIN, INT32_MAX, "start with this first shift instead of sys.ini's");
  CLI::Option* shiftB =
      addWholeNumber(line, "--shift-b", o.shiftB, INT32_MIN, INT32_MAX, "start with this second shift instead of sys.ini's");
  // Held as text because the check only tests the value; the number is read from it after parsing.
  std::string seconds;
  app.add_option("--seconds", seconds, "close the window after S seconds, as if the user closed it")
      ->type_name("S")
      ->check(readableBy(readSeconds, "is not a number of seconds above 0 and at most 86400"));
  std::string failOn;
  app.add_option("--fail-on", failOn,
                 "with --flip-report: end with exit code 8 plus 1 for late flips, 2 for eye\n"
                 "swaps, 4 for a cadence other than one refresh per half-frame, when the\n"
                 "report finds them, or 4 when one could not be judged (KINDS:\n"
                 "late,swap,cadence, any of them)")
      ->type_name("KINDS")
      ->check(readableBy(readFailOn, "is not a list of late, swap and cadence"));
  addPicture(line, o.picture, "a picture to show once started (BMP, JPEG, TIFF or PNG)", false);
  CommandLineOutcome outcome = parseCommandLine(line, args);
  if (!outcome.run) return outcome;
  // The result can be ignored: the same reader already accepted this text as the option's check.
  if (!seconds.empty()) readSeconds(seconds, o.seconds);
  if (!failOn.empty()) {
    // Tested after parsing, so the two options may come in either order.
    if (o.flipReport.empty()) return refuseCommandLine(line, "--fail-on: needs --flip-report FILE");
    readFailOn(failOn, o.failOn);
  }
  // The count tells an explicit shift of 0 from no option, since both leave the value 0.
  o.haveShiftA = shiftA->count() > 0;
  o.haveShiftB = shiftB->count() > 0;
  return outcome;
}
