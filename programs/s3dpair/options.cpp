// s3dpair's options: every option the tool takes is added here.
#include "programs/s3dpair/options.h"

#include "command_line/parser.h"

namespace {
// Reading and refusing both start here, so a refusal made after parsing shows the same name and
// usage, though it carries none of the options added below.
void setUp(ProgramCommandLine& line) {
  setUpCommandLine(line, "s3dpair", "[OPTIONS] --out PNG [--] PICTURE [RIGHT]",
                   "Makes the column-interleaved picture s3dtool shows from a stereo photo: the left view in\n"
                   "the even pixel columns, the right view in the odd ones, at most 800 x 600.");
}
}  // namespace

CommandLineOutcome refuseS3dpairCommandLine(const std::string& why) {
  ProgramCommandLine line;
  setUp(line);
  return refuseCommandLine(line, why);
}

// The options are bound to the fields of `o` before the parse. `o.layout` stays empty without
// --layout, and main then leaves the input at PairLayout::Auto.
CommandLineOutcome readS3dpairCommandLine(const std::vector<std::string>& args, S3dpairOptions& o) {
  ProgramCommandLine line;
  setUp(line);
  line.version = std::string("s3dpair ") + S3D_VERSION;
  CLI::App& app = line.app;
  app.add_option("-o,--out", o.out, "the PNG to write")->type_name("PNG")->required()->check(notEmpty("output name"));
  // Keep these names in step with the table in pairLayoutByName: main ignores that function's
  // result, so a name accepted only here would silently act as Auto.
  app.add_option("--layout", o.layout,
                 "how one picture holds the views: mpo, jps, sbs, sbs-half,\ntb, tb-half (default: an MPO by its MP "
                 "index, a JPS by\nits name)")
      ->type_name("NAME")
      ->check(oneOf({"mpo", "jps", "sbs", "sbs-half", "tb", "tb-half"}));
  app.add_flag("--cross", o.cross, "side-by-side or top-and-bottom: the right view comes\nfirst (cross-eyed order)");
  app.add_flag("--swap", o.swap, "exchange the left and the right view");
  addPictures(line, o.pictures,
              "an MPO, a JPS, a side-by-side or top-and-bottom picture\n(with --layout), or two pictures: the left "
              "view, then the\nright",
              2);
  return parseCommandLine(line, args);
}
