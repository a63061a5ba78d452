// s3dtool's options: every option the program takes is added here.
#include "command_line/s3dtool_options.h"

#include "command_line/parser.h"

CommandLineOutcome readS3dtoolCommandLine(const std::vector<std::string>& args, S3dtoolOptions& o) {
  ProgramCommandLine line;
  setUpCommandLine(line, "s3dtool", "[OPTIONS] [--] [PICTURE]",
                   "Shows PICTURE (at start TESTGFX/XXXDEMO.png of the current folder) 1:1 in a window and,\n"
                   "once an effect is chosen from the PictureEffect menu, its even and odd pixel columns\n"
                   "flip after flip, for testing stereoscopic (S3D) output.");
  line.version = std::string("s3dtool ") + S3D_VERSION;
  line.app.add_option("--flip-report", o.flipReport,
                      "record every flip; when the window closes, write a report on\n"
                      "the display's timing to FILE (JSON; FILE.html: a page and the JSON)")
      ->type_name("FILE")
      ->check(notEmpty("file name"));
  addPicture(line, o.picture, "a picture to show once started (BMP, JPEG, TIFF or PNG)", false);
  return parseCommandLine(line, args);
}
