// s3dtool's sprites and s3dpair's views come through the one picture
// loader: the same files are refused, for the same reason, and s3dpair
// tells that reason after the path with the exit code of its kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/decode/decode_jpeg.h"
#include "platform/core/decode/decode_png.h"
#include "platform/core/decode/decode_tiff.h"
#include "platform/core/decode/picture_file.h"
#include "platform/sprites.h"
#include "programs/s3dpair/stereo_views.h"
#include "tests/core_support.h"

namespace {

class PictureFileTest : public coretest::CoreTest {
 protected:
  // The decoders are registered here because loadSprite and readStereoViews are called without a
  // decoder list, unlike loadPicture.
  void SetUp() override {
    CoreTest::SetUp();
    enableJpegDecoder();
    enableTiffDecoder();
    enablePngDecoder();
    dir = std::filesystem::path(::testing::TempDir()) / "picture_file_test";
    // A run that was broken off may have left files behind; "missing.png" must really be missing.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    resetDecoders();
    std::filesystem::remove_all(dir);
    CoreTest::TearDown();
  }
  // Writes the bytes unchanged ("wb" keeps line ends as they are) and gives the path back as text.
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(PictureFileTest, SpritesAndStereoViewsRefuseTheSameFilesForTheSameReason) {
  const struct {
    const char* what;
    // A function, so that a file is made when its case runs; the one over the cap does not exist
    // before that.
    std::function<std::string()> path;
    PictureLoad result;
    std::string why;
    PairExit pairCode;
  } cases[] = {
      // One byte over the cap, as a sparse file: refused before it is read.
      {"over the cap",
       [&] {
         const std::string path = file("huge.png", "");
         std::filesystem::resize_file(path, kMaxPictureFileBytes + 1);
         return path;
       },
       PictureLoad::Refused, "file larger than 512 MiB", kPairBadPicture},
      {"missing", [&] { return (dir / "missing.png").string(); }, PictureLoad::Unreadable, "no such file",
       kPairUnreadable},
      {"folder", [&] { return dir.string(); }, PictureLoad::Unreadable, "not a file", kPairUnreadable},
      {"not a picture", [&] { return file("text.png", "plain words"); }, PictureLoad::Refused,
       "not a BMP, JPEG, TIFF or PNG picture", kPairBadPicture},
      {"damaged BMP", [&] { return file("short.bmp", "BM"); }, PictureLoad::Refused, "truncated BMP header",
       kPairBadPicture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called once per case: all three loaders get the very same file.
    const std::string path = c.path();
    Image image;
    std::string why;
    EXPECT_EQ(loadPicture(path, {&decodeJpeg, &decodePng, &decodeTiff}, image, why), c.result);
    EXPECT_EQ(why, c.why);
    EXPECT_TRUE(image.pixels.empty());

    // The sprite loader returns 0 for a refusal and keeps the reason apart, so it is read before
    // another load can replace it.
    EXPECT_EQ(loadSprite(path, 5), 0u);
    EXPECT_EQ(lastLoadRefusal(), c.why);

    PairInput input;
    // One path is enough here, as this layout takes both views from a single picture.
    input.files = {path};
    input.layout = PairLayout::Sbs;
    StereoView left, right;
    std::vector<std::string> notes;
    PairFailure failure;
    EXPECT_FALSE(readStereoViews(input, left, right, notes, failure));
    // For the missing file this reads as the path followed by ": no such file".
    EXPECT_EQ(failure.text, path + ": " + c.why);
    // Unreadable files and refused pictures have different exit codes: a missing file or a folder
    // gives kPairUnreadable, bad contents or size kPairBadPicture.
    EXPECT_EQ(failure.code, c.pairCode);
  }
}

}  // namespace
