// s3dpair: turns a stereo photo into the column-interleaved picture s3dtool
// shows, the left view in the even pixel columns and the right view in the
// odd ones, at most 800 x 600. Reads MPO, JPS, side-by-side and
// top-and-bottom pictures, or two pictures; writes a PNG whole or not at all.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "programs/s3dpair/options.h"
#include "platform/core/native_path.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "programs/s3dpair/interleave.h"
#include "programs/s3dpair/pair_failure.h"
#include "programs/s3dpair/stereo_views.h"
#include "programs/png_writer.h"

namespace {

int failWith(const PairFailure& failure) {
  // A command line that does not go together is told like any refused one.
  const std::string text =
      failure.code == kPairUsage ? refuseS3dpairCommandLine(failure.text).text : "s3dpair: " + failure.text;
  std::fprintf(stderr, "%s\n", text.c_str());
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
  S3dpairOptions options;
  const CommandLineOutcome line = readS3dpairCommandLine(programArguments(argc, argv), options);
  if (!line.run) {
    std::fprintf(line.exitCode == 0 ? stdout : stderr, "%s\n", line.text.c_str());
    return line.exitCode;  // 0 after --help or --version, kPairUsage when refused
  }

  PairInput input;
  input.files = options.pictures;
  input.cross = options.cross;
  input.swap = options.swap;
  if (!options.layout.empty()) pairLayoutByName(options.layout, input.layout);
  const std::string& out = options.out;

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
