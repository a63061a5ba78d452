// Hostile pictures through loadSprite, the way the program opens what a user
// points it at. Each case runs in a child process of its own, so a crash is
// reported against its name, and the child measures how far its resident
// memory rose while loading (the peak is reset first through
// /proc/self/clear_refs). The budget of a case is the picture it may make
// plus what the decoding library may use beside it; under AddressSanitizer
// the shadow memory and the quarantine of freed blocks are allowed on top.
// Hangs are caught by ctest's timeout on these tests, not by timing here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "decode_support.h"
#include "hostile_pictures.h"
#include "platform/core/decode/decode_png.h"
#include "platform/diagnostics.h"
#include "platform/sprites.h"

#include "platform/core/sanitizers.h"

using namespace s3d;

using namespace hostile;

namespace {

// Feeds damaged and oversized pictures to the loader and checks the result, the reason for a
// refusal and the memory used. A table of cases per format goes to run, which builds one file at a
// time, writes it to a temporary directory and has loadInChild load it in a forked process. The
// child sends its findings back through a pipe as one Loaded record, and run compares that with
// the case and its memory budget. The last two tests work in the test process itself: one decodes
// PNG data directly to compare pixels, the other loads shortened copies of the fixtures.
constexpr std::uint64_t kMiB = 1u << 20;
// What loading anything may take beside the picture and the file itself:
// library structures, row buffers, the decoder list's tries.
constexpr std::uint64_t kSlack = 24 * kMiB;
// The largest single buffer the TIFF decoder lets the library take.
constexpr std::uint64_t kTiffLibrary = 256 * kMiB;

// Either lifts only the demand for one particular result. A picture must still have the claimed
// size, a refusal must still give a reason, and the memory budget holds in both cases.
enum class Outcome {
  Refused,  // loadSprite gives 0
  Picture,  // a sprite of the claimed size
  Either,   // one of the two: what the library makes of the damage is its own
};

// make is a function so that a file is built only when its turn comes and its bytes are gone
// before the next one. The defaults let an entry end after its outcome; a refusal that names a
// reason writes 0, 0, 0 to get past the size and extra.
struct Case {
  const char* name;
  std::function<Bytes()> make;
  Outcome outcome;
  int width = 0, height = 0;    // the claimed size, for Picture and Either
  std::uint64_t extra = 0;      // memory allowed beside the picture and kSlack
  const char* reason = "";      // part of the refusal's reason, when refused
};

// Crosses the pipe as raw bytes, so it must hold no pointers or owning members; that is why reason
// is a fixed array and not a std::string. It also has to stay small enough for a single write and
// a single read to carry it whole.
struct Loaded {
  // A load sets these to 0 or to the sprite's size, so -1 is seen only in a record that was never
  // filled in.
  int width = -1, height = -1;  // 0 x 0: refused
  std::uint64_t peakGrowth = 0;  // bytes
  bool measured = false;
  char reason[256] = {};         // lastLoadRefusal(), cut to fit
};

// Finds the line that starts with the field name directly followed by a colon, so a longer name
// with the same beginning does not match. The kernel gives the number in kB: a line with 2048 kB
// returns 2097152. A field that is not found gives 0.
std::uint64_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::strtoull(line.c_str() + n + 1, nullptr, 10) * 1024;
  return 0;
}

// Writing 5 to clear_refs sets the process's peak resident size back to its present one. If the
// file can't be opened or written the result is false, which run later reports as a failure
// instead of trusting the peak.
bool resetPeakMemory() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, "5", 1) == 1;
  close(fd);
  return ok;
}

// Loads the file in a child; false when the child did not come back whole.
bool loadInChild(const std::string& path, Loaded& result) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    Loaded r;
    r.measured = resetPeakMemory();
    // Taken after the peak was reset and before the load, so memory that was already resident does
    // not count against the picture.
    const std::uint64_t before = statusBytes("VmRSS");
    const Sprite sprite = loadSprite(path, 5);
    // Read straight after the load, before the calls below can add anything of their own.
    const std::uint64_t peak = statusBytes("VmHWM");
    // The values are unsigned, so a peak below the starting size would otherwise wrap round to an
    // enormous growth.
    r.peakGrowth = peak > before ? peak - before : 0;
    r.width = sprite ? spriteWidth(sprite) : 0;
    r.height = sprite ? spriteHeight(sprite) : 0;
    // snprintf cuts a long reason to 255 characters and always ends it with a zero, so the parent
    // can read the array as a string.
    std::snprintf(r.reason, sizeof r.reason, "%s", lastLoadRefusal().c_str());
    const bool sent = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    // _Exit skips exit handlers and the flushing of stdio buffers. Those are copies of the
    // parent's, and flushing them here could print its output twice. Code 3 marks a record that
    // did not go out whole.
    std::_Exit(sent ? 0 : 3);
  }
  // Must come before the read. While the parent held a write end of its own, a child that died
  // without writing would leave the read waiting for ever; with it closed, the read returns 0.
  close(fds[1]);
  const bool got = read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(fds[0]);
  int status = 0;
  // Waits even when the read fell short, so that no dead child is left unreaped. A child killed by
  // a signal fails WIFEXITED, and so does not count as whole even if its record had arrived.
  waitpid(child, &status, 0);
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HostilePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp puts the name it chose in place of the six X characters.
    char pattern[] = "/tmp/s3dhostile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Starts from a reset list and enables the three decoders in the parent; forked children
    // inherit that, so loadInChild sets nothing up.
    resetDecoders();
    enableJpegDecoder();
    enableTiffDecoder();
    enablePngDecoder();
  }
  void TearDown() override {
    resetDecoders();
    std::filesystem::remove_all(dir_);
  }

  std::string write(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone opens the path. Opening it also empties an earlier file of the same name,
    // which lets all cases share one.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The ASSERT checks return from here, so a child that fails, or a peak that can't be measured,
  // ends the remaining cases of the table. The EXPECT checks record a failure and go on with the
  // next case.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Bytes bytes = c.make();
      Loaded r;
      ASSERT_TRUE(loadInChild(write("picture", bytes), r)) << "the load crashed or did not finish";
      // Both sides must be 0; a sprite with just one side 0 would count as a picture and fail the
      // size check.
      const bool refused = r.width == 0 && r.height == 0;
      if (c.outcome == Outcome::Refused) {
        EXPECT_TRUE(refused) << r.width << " x " << r.height;
      } else if (c.outcome == Outcome::Picture) {
        EXPECT_FALSE(refused);
      }
      // A refusal always says why; a picture leaves no reason behind.
      if (refused) {
        EXPECT_NE(std::string(r.reason), "");
        EXPECT_NE(std::string(r.reason).find(c.reason), std::string::npos) << r.reason;
      } else {
        EXPECT_EQ(std::string(r.reason), "");
      }
      if (!refused) {
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
      }
      ASSERT_TRUE(r.measured) << "the peak of resident memory cannot be reset here";
      // Four bytes a pixel, so 16384 x 2048 is allowed 128 MiB. A refusal is allowed nothing for
      // pixels: a loader that first made room for 16000 x 16000, about 977 MiB, and then refused
      // would fail here.
      const std::uint64_t picture = refused ? 0 : std::uint64_t{4} * c.width * c.height;
      std::uint64_t budget = picture + bytes.size() + kSlack + c.extra;
#ifdef S3D_UNDER_ASAN
      budget += budget / 8 + 256 * kMiB;  // shadow memory, and the quarantine of freed blocks
#endif
      EXPECT_LE(r.peakGrowth, budget) << "rose by " << r.peakGrowth / kMiB << " MiB";
    }
  }

  std::filesystem::path dir_;
};

TEST_F(HostilePictures, Bmp) {
  // 16384 x 2048 is 33554432 pixels, so a single further row has to be refused. Both are
  // constants, which is why the lambdas below can use them without capturing them.
  const int kMaxWide = 16384, kMaxTall = 2048;  // exactly the pixel limit
  // The byte counts for small pictures match their rows, which BMP pads to four bytes: 7 pixels of
  // 24 bits take 21 bytes, stored as 24, and five rows make 120. One row of 5 pixels takes 15,
  // stored as 16. Only the patched field is wrong in those files.
  run({
      {"width 0", [] { return bmpClaiming(0, 5, 64); }, Outcome::Refused},
      {"height 0", [] { return bmpClaiming(5, 0, 64); }, Outcome::Refused},
      {"negative width", [] { return bmpClaiming(-5, 5, 64); }, Outcome::Refused, 0, 0, 0, "BMP width is not positive"},
      {"height -1: one row stored top-down", [] { return bmpClaiming(5, -1, 16); }, Outcome::Picture, 5, 1},
      {"height -2^31", [] { return bmpClaiming(5, INT_MIN); }, Outcome::Refused},
      {"65535 x 65535", [] { return bmpClaiming(65535, 65535); }, Outcome::Refused, 0, 0, 0, "too large"},
      {"2^31-1 x -(2^31-1)", [] { return bmpClaiming(INT_MAX, -INT_MAX); }, Outcome::Refused},
      {"16384 x 2049", [] { return bmpClaiming(kMaxWide, kMaxTall + 1); }, Outcome::Refused, 0, 0, 0,
       "picture too large (or empty): 16384 x 2049"},
      {"16384 x 2048 without pixel data: the largest picture, black",
       [] { return bmpClaiming(kMaxWide, kMaxTall, 0, 32); }, Outcome::Picture, kMaxWide, kMaxTall},
      {"pixel data at 2^32-1", [] { return patched32(bmpClaiming(7, 5, 120), kBmpDataOffset, 0xFFFFFFFF); },
       Outcome::Picture, 7, 5},
      {"pixel data just past the end",
       [] {
         const Bytes b = bmpClaiming(7, 5, 120);
         // The size used as an offset is the first position after the last byte, the smallest
         // offset with no pixel data behind it.
         return patched32(b, kBmpDataOffset, static_cast<std::uint32_t>(b.size()));
       },
       Outcome::Picture, 7, 5},
      {"pixel data at 0: the header read as pixels", [] { return patched32(bmpClaiming(7, 5, 120), kBmpDataOffset, 0); },
       Outcome::Picture, 7, 5},
      {"2^32-1 colours used", [] { return patched32(readFixture("bmp_8.bmp"), kBmpColoursUsed, 0xFFFFFFFF); },
       Outcome::Picture, fixture::kWidth, fixture::kHeight},
      {"info header of 2^32-1 bytes", [] { return patched32(bmpClaiming(7, 5, 120), 14, 0xFFFFFFFF); },
       Outcome::Refused},
      {"RLE8: 10000 runs of 255 past the row and the picture",
       [] { return bmpRunLength(8, 4, 3, repeated({255, 1}, 10000)); }, Outcome::Picture, 4, 3},
      {"RLE8: 1000 deltas of 255 x 255", [] { return bmpRunLength(8, 4, 3, repeated({0, 2, 255, 255}, 1000)); },
       Outcome::Picture, 4, 3},
      {"RLE8: 100000 line ends past the last row", [] { return bmpRunLength(8, 4, 3, repeated({0, 0}, 100000)); },
       Outcome::Picture, 4, 3},
      {"RLE8: an absolute run of 255 cut after three bytes", [] { return bmpRunLength(8, 4, 3, {0, 255, 1, 2, 3}); },
       Outcome::Picture, 4, 3},
      {"RLE4: 10000 runs of 255 past the row", [] { return bmpRunLength(4, 3, 2, repeated({255, 0x12}, 10000)); },
       Outcome::Picture, 3, 2},
      {"RLE4: absolute runs of 255 past the row", [] { return bmpRunLength(4, 3, 2, repeated({0, 255}, 3000)); },
       Outcome::Picture, 3, 2},
      {"RLE8 over the largest picture: runs covering every pixel, then more",
       [] { return bmpRunLength(8, kMaxWide, kMaxTall, repeated({255, 3}, 140000)); }, Outcome::Picture, kMaxWide,
       kMaxTall},
      {"16-bit bit-field masks of 0", [] { return bmpMasks(16, 0, 0, 0); }, Outcome::Picture, 9, 4},
      {"32-bit bit-field masks of 0", [] { return bmpMasks(32, 0, 0, 0); }, Outcome::Picture, 9, 4},
      {"32-bit bit-field masks of all ones", [] { return bmpMasks(32, ~0u, ~0u, ~0u); }, Outcome::Picture, 9, 4},
      {"the file ends inside the masks",
       [] {
         Bytes b = bmpMasks(32, 0xFF0000, 0xFF00, 0xFF);
         // The masks start at 54, so 59 bytes keep all four bytes of the red mask and just the
         // first byte of the green one.
         b.resize(kBmpMasks + 5);
         return b;
       },
       Outcome::Picture, 9, 4},
  });
}

TEST_F(HostilePictures, Png) {
  const Bytes row = {0, 0, 0, 0, 0};
  // Builds a PNG whose header claims any size over five bytes of picture data. compress takes the
  // room, 64, in size and puts the length it used there, and the buffer is then cut to that.
  auto tiny = [row](std::uint32_t w, std::uint32_t h) {
    Bytes packed(64);
    uLongf size = packed.size();
    compress(packed.data(), &size, row.data(), row.size());
    packed.resize(size);
    return pngWithData(pngHeader(w, h, 8, 0), packed);
  };
  // zerosBomb counts in MiB, so 64 << 10 means 64 GiB, from a file of about 64 MiB. The 16-bit
  // RGBA picture has 8 bytes a pixel, 256 MiB of samples, against a budget of 128 MiB plus slack
  // and file; without AddressSanitizer's allowance, a decoder holding all the samples at once
  // would go over it.
  run({
      {"width 0", [=] { return tiny(0, 10); }, Outcome::Refused},
      {"height 0", [=] { return tiny(10, 0); }, Outcome::Refused},
      {"65535 x 65535", [=] { return tiny(65535, 65535); }, Outcome::Refused},
      {"2^31-1 x 2^31-1", [=] { return tiny(0x7FFFFFFF, 0x7FFFFFFF); }, Outcome::Refused},
      {"16000 x 16000 grey: sides allowed, pixels not",
       [] { return pngWithData(pngHeader(16000, 16000, 8, 0), zerosBomb(64)); }, Outcome::Refused, 0, 0, 0,
       "picture too large (or empty): 16000 x 16000"},
      // libpng reads the data to its end after the last row; 64 GiB of
      // zeros would take minutes and trip the test's timeout.
      {"8192 x 4096 grey whose data goes on to 64 GiB of zeros",
       [] { return pngWithData(pngHeader(8192, 4096, 8, 0), zerosBomb(64 << 10)); }, Outcome::Picture, 8192, 4096},
      {"the same, interlaced",
       [] { return pngWithData(pngHeader(8192, 4096, 8, 0, true), zerosBomb(64 << 10)); }, Outcome::Picture, 8192,
       4096},
      {"16384 x 2048 16-bit RGBA: twice the picture in samples",
       [] { return pngWithData(pngHeader(16384, 2048, 16, 6), zerosBomb(512)); }, Outcome::Picture, 16384, 2048},
      {"a chunk of 2^32-1 bytes after the header",
       [] {
         Bytes b = pngHeader(64, 64, 8, 0);
         // The longest chunk PNG permits is 2^31-1 bytes, so this length is invalid in itself and
         // the file is refused. The next case uses exactly the longest length, where only the data
         // is missing, and expects a picture.
         pngChunk(b, "IDAT", {1, 2, 3}, 0xFFFFFFFF);
         return b;
       },
       Outcome::Refused},
      {"picture data claiming 2^31-1 bytes, holding 3",
       [] {
         Bytes b = pngHeader(64, 64, 8, 0);
         pngChunk(b, "IDAT", {0x78, 0x9C, 0x63}, 0x7FFFFFFF);
         return b;
       },
       Outcome::Picture, 64, 64},
      {"999 compressed texts, each inflating to 7 MiB",
       [] {
         Bytes b = pngHeader(64, 64, 8, 0);
         // A zTXt chunk is a keyword, a zero that ends it, a zero for the compression method and
         // then the zlib stream.
         Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
         const Bytes bomb = zerosBomb(7);
         text.insert(text.end(), bomb.begin(), bomb.end());
         // Kept together, the inflated texts would be 999 x 7 MiB, nearly 7 GiB, beside a picture
         // of 16 KiB.
         for (int i = 0; i < 999; ++i) pngChunk(b, "zTXt", text);
         return pngWithData(b, zerosBomb(1));
       },
       Outcome::Picture, 64, 64},
      {"colour profile inflating to 256 MiB",
       [] {
         Bytes b = pngHeader(64, 64, 8, 2);
         // The same layout as the text chunk: a one-letter profile name, its ending zero, the
         // compression method, then the stream.
         Bytes profile = {'p', 0, 0};
         const Bytes bomb = zerosBomb(256);
         profile.insert(profile.end(), bomb.begin(), bomb.end());
         pngChunk(b, "iCCP", profile);
         return pngWithData(b, zerosBomb(1));
       },
       Outcome::Picture, 64, 64},
  });
}

TEST_F(HostilePictures, Tiff) {
  // Built once and captured by reference, which works because run calls the lambda before this
  // function returns. The 4096 x 4096 grey picture needs just 16 MiB of the 1 GiB it expands to,
  // and its budget has no room for the rest.
  const Bytes zeros = zerosBomb(1024);
  // An 8-bit tile of 16384 x 16384 is exactly the 256 MiB of kTiffLibrary. The same tile in 16-bit
  // RGB would be 1.5 GiB, and one row of 16384 pixels with 65535 samples of 16 bits nearly 2 GiB,
  // so neither fits its allowance as one buffer.
  run({
      {"width 0", [] { return tiffGrey(0, 64); }, Outcome::Refused},
      {"height 0", [] { return tiffGrey(64, 0); }, Outcome::Refused},
      {"65535 x 65535", [] { return tiffGrey(65535, 65535); }, Outcome::Refused},
      {"2^32-1 x 2^32-1", [] { return tiffGrey(0xFFFFFFFF, 0xFFFFFFFF); }, Outcome::Refused},
      {"16000 x 16000: sides allowed, pixels not", [] { return tiffGrey(16000, 16000); }, Outcome::Refused, 0, 0, 0,
       "picture too large (or empty): 16000 x 16000"},
      {"a strip of 2^32-1 bytes", [] { return tiffGrey(64, 64, {{kStripByteCounts, 4, 1, 0xFFFFFFFF}}); },
       Outcome::Either, 64, 64},
      {"a strip past the end of the file", [] { return tiffGrey(64, 64, {{kStripOffsets, 4, 1, 0xFFFFFF00}}); },
       Outcome::Either, 64, 64},
      {"0 rows per strip", [] { return tiffGrey(64, 64, {{278, 4, 1, 0}}); }, Outcome::Either, 64, 64},
      {"an LZW strip of 2^32-1 bytes",
       [] { return tiffGrey(64, 64, {{259, 3, 1, 5}, {kStripByteCounts, 4, 1, 0xFFFFFFFF}}); }, Outcome::Either, 64,
       64},
      {"a Deflate strip inflating to 1 GiB of zeros",
       [&] { return tiffGrey(4096, 4096, {{259, 3, 1, 8}}, zeros); }, Outcome::Either, 4096, 4096},
      {"tiles 2^32-16 wide", [] { return tiffTiled(64, 64, 0xFFFFFFF0, 16, 4096); }, Outcome::Either, 64, 64},
      {"a tile of 16384 x 16384 on a 64 x 64 picture",
       [] { return tiffTiled(64, 64, 16384, 16384, 0xFFFFFFFF); }, Outcome::Either, 64, 64, kTiffLibrary},
      {"16-bit tiles of 16384 x 16384 in RGB",
       [] { return tiffTiled(64, 64, 16384, 16384, 0xFFFFFFFF, {{258, 3, 1, 16}, {262, 3, 1, 2}, {277, 3, 1, 3}}); },
       Outcome::Either, 64, 64, kTiffLibrary},
      {"65535 samples of 16 bits a pixel",
       [] { return tiffGrey(16384, 2, {{258, 3, 1, 16}, {277, 3, 1, 65535}}); }, Outcome::Either, 16384, 2,
       kTiffLibrary},
      {"a directory of 65535 entries in a short file",
       [] {
         Bytes b = tiffGrey(64, 64);
         // The directory starts at offset 8 with its 16-bit entry count, so these two bytes make
         // it 65535. At 12 bytes an entry that needs 786420 bytes, in a file of about 4 KiB.
         b[8] = b[9] = 0xFF;
         return b;
       },
       Outcome::Refused},
      {"the first directory past the end", [] { return patched32(tiffGrey(64, 64), 4, 0xFFFFFFF0); },
       Outcome::Refused},
  });
}

TEST_F(HostilePictures, Jpeg) {
  // A scan costs 10 bytes of file, so 50 KB can ask for 5000 passes over the picture. The extra
  // memory is for coefficients kept between scans, 2 bytes a sample: 4 MiB for 2048 x 1024 in one
  // component, and 192 MiB for three at 16384 x 2048.
  run({
      {"width 0", [] { return jpegWithScans(0xC0, 0, 16, 1); }, Outcome::Refused},
      {"height 0", [] { return jpegWithScans(0xC0, 16, 0, 1); }, Outcome::Refused},
      {"65535 x 65535", [] { return jpegWithScans(0xC0, 65535, 65535, 1); }, Outcome::Refused},
      {"16384 x 16384: sides allowed, pixels not", [] { return jpegWithScans(0xC2, 16384, 16384, 1); },
       Outcome::Refused, 0, 0, 0, "picture too large (or empty): 16384 x 16384"},
      {"progressive, 5000 scans: decoding stops at the scan limit",
       [] { return jpegWithScans(0xC2, 2048, 1024, 5000); }, Outcome::Picture, 2048, 1024, 2048 * 1024 * 2},
      {"progressive, three components at the largest size, 5000 scans",
       [] { return jpegWithScans(0xC2, 16384, 2048, 5000, 3); }, Outcome::Picture, 16384, 2048,
       std::uint64_t{16384} * 2048 * 2 * 3},
      {"baseline, 5000 scans", [] { return jpegWithScans(0xC0, 2048, 1024, 5000); }, Outcome::Either, 2048, 1024},
      {"baseline, three components, 5000 scans of the first",
       [] { return jpegWithScans(0xC0, 2048, 1024, 5000, 3); }, Outcome::Either, 2048, 1024, 2048 * 1024 * 2 * 3},
      {"255 components", [] { return jpegWithScans(0xC0, 64, 64, 1, 255); }, Outcome::Refused},
      {"an oversubscribed Huffman table",
       [] {
         Bytes b = jpegWithScans(0xC0, 64, 64, 1);
         // Stops at the first Huffman segment. After the marker come two length bytes and the
         // table number, so i + 5 is the count of one-bit codes, of which there can be at most
         // two. The loop bound keeps that index inside the file.
         for (std::size_t i = 0; i + 5 < b.size(); ++i)
           if (b[i] == 0xFF && b[i + 1] == 0xC4) {
             b[i + 5] = 0xFF;  // 255 codes of one bit
             break;
           }
         return b;
       },
       Outcome::Either, 64, 64},
      {"arithmetic coding, 5000 scans",
       [] {
         Bytes b = jpegWithScans(0xC2, 2048, 1024, 5000);
         // The only segment before the frame header is the quantisation table, filled with ones,
         // so the first match is the frame marker itself.
         for (std::size_t i = 0; i + 1 < b.size(); ++i)
           if (b[i] == 0xFF && b[i + 1] == 0xC2) {
             b[i + 1] = 0xCA;  // progressive, arithmetic-coded
             break;
           }
         return b;
       },
       Outcome::Either, 2048, 1024, 2048 * 1024 * 2},
  });
}

// A picture whose compressed data goes on with a gigabyte of zeros after its
// last row keeps every row, the last one too: the decoder stops following
// the data only after that row is in.
TEST(HostilePng, DataPastTheLastRowIsNotFollowedButTheRowIsKept) {
  // 33 x 9 gives each of the seven interlace passes at least one pixel, and the brightest column
  // is 40 + 5 * 32 = 200, which still fits a byte.
  constexpr int kW = 33, kH = 9;
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "rows in order");
    Bytes raw;
    // Interlaced rows are stored pass by pass; a grey ramp per pass keeps
    // it simple: every pixel's value is its column, whatever the pass.
    auto addRow = [&](int from, int step) {
      // The filter byte each PNG row begins with; 0 means the samples are stored as they are.
      raw.push_back(0);
      // The second interlace pass starts at column 4 and steps by 8, so it stores columns 4, 12,
      // 20 and 28 as 60, 100, 140 and 180.
      for (int x = from; x < kW; x += step) raw.push_back(byte(40 + 5 * x));
    };
    if (!interlaced) {
      for (int y = 0; y < kH; ++y) addRow(0, 1);
    } else {
      // Start and step of the seven Adam7 passes. The last pass holds rows 1, 3, 5 and 7, so the
      // final row in the interlaced data is picture row 7, while in the plain file it is row 8.
      const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
      const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
      for (int pass = 0; pass < 7; ++pass)
        for (int y = y0[pass]; y < kH; y += dy[pass]) addRow(x0[pass], dx[pass]);
    }
    const Bytes file = pngWithData(pngHeader(kW, kH, 8, 0, interlaced), deflatedThenZeros(raw, 1024));
    Image image;
    std::string why;
    // Calls the decoder itself, so no sprite, child process or enabled decoder is involved and the
    // pixels can be compared one by one.
    ASSERT_EQ(decodePng(file.data(), file.size(), image, why), DecodeResult::Decoded) << why;
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Pixel v = 40 + 5 * x;
        // Grey is spread over all three colour bytes: the last column, 200, must come out as
        // 0xC8C8C8.
        ASSERT_EQ(image.pixels[y * kW + x], v << 16 | v << 8 | v) << x << ", " << y;
      }
  }
}

// Every fixture cut short at every one of its first 64 bytes and at 48
// points spread over the rest: loaded as a picture of the whole file's size,
// or refused; no sprite is left behind.
TEST_F(HostilePictures, EveryFixtureCutAnywhere) {
  // Later counts are compared with this one, so sprites that were alive before the test do not
  // matter.
  const int baseline = liveSpriteCount();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(S3D_FIXTURE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "made.stamp" || entry.is_directory()) continue;
    ++files;
    const Bytes whole = readFixture(name);
    const Sprite full = loadSprite(entry.path().string(), 5);
    // Only the size is kept from the whole picture, which is freed before the cuts so that it does
    // not disturb the count. A file that is refused whole leaves 0 x 0, and then none of its cuts
    // may load either.
    const int width = full ? spriteWidth(full) : 0, height = full ? spriteHeight(full) : 0;
    if (full) freeSprite(full);
    std::vector<std::size_t> cuts;
    // A file shorter than 64 bytes stops one byte before its end, so the uncut file is never among
    // the cuts.
    for (std::size_t cut = 0; cut < 64 && cut < whole.size(); ++cut) cuts.push_back(cut);
    for (std::size_t i = 1; i < 48; ++i)
      if (whole.size() * i / 48 >= 64) cuts.push_back(whole.size() * i / 48);
    for (std::size_t cut : cuts) {
      SCOPED_TRACE(name + " cut to " + std::to_string(cut) + " bytes");
      const std::string path = write("cut", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
      const Sprite part = loadSprite(path, 5);
      if (part == 0) continue;
      EXPECT_NE(full, 0u) << "a cut copy loads while the whole file does not";
      EXPECT_EQ(spriteWidth(part), width);
      EXPECT_EQ(spriteHeight(part), height);
      freeSprite(part);
    }
    // Checked after each file, so a sprite left behind is reported close to the picture that
    // caused it.
    EXPECT_EQ(liveSpriteCount(), baseline);
  }
  // Without this, an empty or half-filled fixture directory would pass with little or nothing
  // tested.
  EXPECT_GT(files, 40) << "the fixtures were not made";
}

}  // namespace
