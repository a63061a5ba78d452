// s3dframes' options: every option the tool takes is added here.
#include "programs/s3dframes/options.h"

#include <cstdint>

#include "command_line/parser.h"

namespace {
// WIDTHxHEIGHT, each side from 1 to 65535.
bool readDesktop(const std::string& text, int& width, int& height) {
  // The first lower-case x splits the text: in "1920x1080" it is at index 4, giving "1920" and
  // "1080".
  const std::size_t x = text.find('x');
  long long w = 0, h = 0;
  // The npos test has to come first: npos + 1 wraps to 0, so without an x the whole text would be
  // read as the height.
  if (x == std::string::npos || !readWholeNumber(text.substr(0, x), 1, 65535, w) ||
      !readWholeNumber(text.substr(x + 1), 1, 65535, h))
    return false;
  // Stored only once both sides have passed, so a refused text leaves the caller's size as it was.
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}
}  // namespace

CommandLineOutcome readS3dframesCommandLine(const std::vector<std::string>& args,
                                            const std::vector<std::string>& effects, S3dframesOptions& o) {
  ProgramCommandLine line;
  setUpCommandLine(line, "s3dframes", "[OPTIONS] --effect NAME --out DIR [--] PICTURE",
                   "Renders what s3dtool shows of PICTURE with the effect NAME, flip by flip, into PNG files\n"
                   "in DIR: present.png, the presented frame, then frame-000.png, frame-001.png, ...");
  line.version = std::string("s3dframes ") + S3D_VERSION;
  CLI::App& app = line.app;
  addEffect(line, o.effect, "the effect", effects)->required();
  app.add_option("--out", o.out, "the folder for the PNG files; made if missing")
      ->type_name("DIR")
      ->required()
      ->check(notEmpty("folder name"));
  app.add_option("--raster", o.raster, "the raster picture (default: none)")->type_name("FILE");
  addWholeNumber(line, "--shift-a", o.shiftA, INT32_MIN, INT32_MAX, "the first shift, as sys.ini holds it (default 0)");
  addWholeNumber(line, "--shift-b", o.shiftB, INT32_MIN, INT32_MAX, "the second shift (default 0)");
  // The option itself is kept because 0 is a valid seed, so o.seed alone cannot tell whether one
  // was given.
  CLI::Option* seed = addWholeNumber(line, "--seed", o.seed, 0, UINT32_MAX, "the seed of the random numbers");
  // With 0 the drawing loop in main never runs and present.png is the only picture written.
  addWholeNumber(line, "--calls", o.calls, 0, 100000, "how many times the effect is drawn, two flips each (default 1)")
      ->type_name("K");
  // CLI11 holds a reference to this string and fills it during the parse, so it must live until
  // then.
  std::string desktop;
  app.add_option("--desktop", desktop, "the scripted desktop's size (default 1920x1080)")
      ->type_name("WxH")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // These two are thrown away: the check only accepts or refuses, and an empty result
            // means accepted.
            int w = 0, h = 0;
            return readDesktop(text, w, h) ? std::string() : text + " is not WIDTHxHEIGHT with sides from 1 to 65535";
          },
          ""));
  addFrameRate(line, o.frameRate,
               "the screen's frame rate, as s3dtool's: each flip waits more than\n"
               "1/(N+1) s (1 to 1000, default 60), or with `display` not at all");
  // The range starts at 1, so a refreshHz of 0 can only mean that no display was asked for.
  addWholeNumber(line, "--refresh", o.refreshHz, 1, 1000,
                 "put a display refreshing HZ times a second (1 to 1000) behind the\n"
                 "window: each flip waits for its next refresh, and the flip report\n"
                 "counts the refreshes (default: no display, flips return at once)")
      ->type_name("HZ");
  app.add_option("--flip-report", o.flipReport,
                 "write the run's flip report, timed by the scripted clock, to\nFILE (JSON; FILE.html: a page and the JSON)")
      ->type_name("FILE")
      ->check(notEmpty("file name"));
  addPicture(line, o.picture, "the picture (BMP, JPEG, TIFF or PNG)", true);
  CommandLineOutcome outcome = parseCommandLine(line, args);
  // Counted after the parse, as before it the count is 0.
  o.seeded = seed->count() > 0;
  // Without --desktop the text is empty and the default 1920 x 1080 stays.
  if (!desktop.empty()) readDesktop(desktop, o.desktopWidth, o.desktopHeight);
  return outcome;
}
