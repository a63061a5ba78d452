// s3dpair: turns a stereo photo into the column-interleaved picture s3dtool
// shows, the left view in the even pixel columns and the right view in the
// odd ones, at most 800 x 600. Reads MPO, JPS, side-by-side and
// top-and-bottom pictures, or two pictures; writes a PNG whole or not at all.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/native_path.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "tools/pair/interleave.h"
#include "tools/pair/pair_failure.h"
#include "tools/pair/stereo_views.h"
#include "tools/png_writer.h"

namespace {

int failWith(const PairFailure& failure) {
  std::fprintf(stderr, "s3dpair: %s\n", failure.text.c_str());
  return failure.code;
}

// The output's folder must be there and be a folder; the file itself is
// written to a temporary name beside it and renamed over the name, so a
// failure leaves no part of a picture behind.
bool writeOutput(const std::string& path, const Image& picture, PairFailure& failure) {
  std::string bytes;
  if (!encodePng(picture.width, picture.height, picture.pixels.data(), bytes)) {
    failure = {kPairUnwritable, path + ": the PNG could not be made"};
    return false;
  }
  const std::filesystem::path native = nativePath(path);
  const std::filesystem::path folder = native.has_parent_path() ? native.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    failure = {kPairUnwritable, path + ": its folder does not exist"};
    return false;
  }
  if (std::filesystem::is_directory(native, ec)) {
    failure = {kPairUnwritable, path + ": a folder, not a file name"};
    return false;
  }
  if (!replaceFileWhole(path, bytes)) {
    failure = {kPairUnwritable, path + ": cannot be written (the folder or the file is not writable)"};
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = programArguments(argc, argv);
  CLI::App cli{"Makes the column-interleaved picture s3dtool shows from a stereo photo: the left view in the "
               "even pixel columns, the right view in the odd ones, at most 800 x 600.",
               "s3dpair"};
  std::vector<std::string> files;
  std::string out, layoutName;
  bool cross = false, swap = false;
  cli.add_option("pictures", files,
                 "an MPO, a JPS, a side-by-side or top-and-bottom picture (with --layout), or two pictures: "
                 "the left view, then the right")
      ->required()
      ->expected(1, 2);
  cli.add_option("-o,--out", out, "the PNG to write")->required();
  cli.add_option("--layout", layoutName,
                 "how one picture holds the views: mpo, jps, sbs, sbs-half, tb, tb-half (default: an MPO by its "
                 "MP index, a JPS by its name)")
      ->check(CLI::IsMember({"mpo", "jps", "sbs", "sbs-half", "tb", "tb-half"}));
  cli.add_flag("--cross", cross, "side-by-side or top-and-bottom: the right view comes first (cross-eyed order)");
  cli.add_flag("--swap", swap, "exchange the left and the right view");
  cli.set_version_flag("--version", std::string("s3dpair ") + S3D_VERSION);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
    cli.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "s3dpair: %s (s3dpair --help tells more)\n", e.what());
    return kPairUsage;
  }

  PairInput input;
  input.files = files;
  input.cross = cross;
  input.swap = swap;
  if (!layoutName.empty()) pairLayoutByName(layoutName, input.layout);
  if (out.empty()) return failWith({kPairUsage, "the output name is empty"});

  StereoView left, right;
  std::vector<std::string> notes;
  PairFailure failure;
  if (!readStereoViews(input, left, right, notes, failure)) return failWith(failure);
  for (const std::string& note : notes) std::fprintf(stderr, "s3dpair: %s\n", note.c_str());

  Image picture;
  std::string why;
  if (!interleaveViews(left, right, picture, why)) return failWith({kPairBadPicture, why});
  if (!writeOutput(out, picture, failure)) return failWith(failure);
  std::printf("s3dpair: wrote %s, %d x %d\n", out.c_str(), picture.width, picture.height);
  return kPairOk;
}
