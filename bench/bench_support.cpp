// Scratch folder, generated pictures and the program set-up of the benchmarks.
#include "bench/bench_support.h"

#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/shell.h"
#include "platform/headless/headless.h"
#include "platform/timing.h"
#include "platform/windowing.h"
#include "programs/png_writer.h"

using namespace s3d;

namespace bench {

namespace {

struct Scratch {
  std::string dir;
  // mkdtemp overwrites the X's in place, so the template has to be a writable array. If it fails,
  // dir stays empty.
  Scratch() {
    char tmpl[] = "/tmp/s3dbench-XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
  }
  // The error_code overload reports a failed removal through ec; an exception leaving a destructor
  // would end the process.
  ~Scratch() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

// Keeping each channel within 1 to 254 rules out both 0x000000 and 0xFF00FF. Red, for one, can
// reach 60 + 150 + 40 + 7.5 = 257.5 and is stored as 254; fractions are cut off, not rounded.
std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(v < 1 ? 1 : v > 254 ? 254 : v); }

// libjpeg reports errors by longjmp; these frames hold nothing with a
// destructor, so the jump skips nothing that needs cleaning up.
struct JpegWriteJob {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
};

// libjpeg requires error_exit not to return. client_data leads from the library's struct back to
// the job, and the value 1 makes setjmp report the failure branch.
[[noreturn]] void jpegFail(j_common_ptr cinfo) {
  std::longjmp(static_cast<JpegWriteJob*>(cinfo->client_data)->jump, 1);
}

bool compressRows(JpegWriteJob* job, std::FILE* file, int width, int height, int quality,
                  const std::uint8_t* rgb) {
  // Set before the first library call, so an error in any later one lands here. The job lives in
  // the caller's frame, so its contents survive the jump.
  if (setjmp(job->jump)) {
    jpeg_destroy_compress(&job->cinfo);
    return false;
  }
  jpeg_create_compress(&job->cinfo);
  jpeg_stdio_dest(&job->cinfo, file);
  job->cinfo.image_width = static_cast<JDIMENSION>(width);
  job->cinfo.image_height = static_cast<JDIMENSION>(height);
  job->cinfo.input_components = 3;
  job->cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
  // jpeg_set_quality has to follow.
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, quality, TRUE);
  jpeg_start_compress(&job->cinfo, TRUE);
  while (job->cinfo.next_scanline < job->cinfo.image_height) {
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop. The size_t operand
    // keeps the offset from being computed in int. The cast only satisfies the library's non-const
    // row type.
    JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t{job->cinfo.next_scanline} * width * 3);
    jpeg_write_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_compress(&job->cinfo);
  jpeg_destroy_compress(&job->cinfo);
  return true;
}

std::map<std::string, double>& timings() {
  static std::map<std::string, double> t;
  return t;
}

}  // namespace

// Built at the first call and destroyed at normal exit, std::exit included, which is when the
// folder goes.
const std::string& scratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

std::string scratchPath(const std::string& name) { return scratchDir() + "/" + name; }

std::vector<Pixel> photoPixels(int width, int height, std::uint32_t seed) {
  std::vector<Pixel> p(static_cast<std::size_t>(width) * height);
  // Unsigned arithmetic wraps modulo 2^32, so a given seed and size repeat the same noise.
  std::uint32_t noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // Bits 24 to 27 give 0 to 15, centred to -7.5 to 7.5. The low bits of such a generator
      // repeat with short periods. One n serves all three channels, so it shifts brightness more
      // than hue.
      const double n = static_cast<double>((noise >> 24) & 15) - 7.5;
      const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
      const double ripple = 40.0 * std::sin(x * 0.031 + y * 0.017) * std::cos(y * 0.023);
      const std::uint8_t r = clampByte(60 + 150 * fx + ripple + n);
      const std::uint8_t g = clampByte(200 - 120 * fy + 0.5 * ripple + n);
      const std::uint8_t b = clampByte(90 + 80 * std::sin(fx * 7 + fy * 5) + n);
      p[static_cast<std::size_t>(y) * width + x] = (Pixel{r} << 16) | (Pixel{g} << 8) | b;
    }
  }
  return p;
}

// The pattern repeats every 12 rows: 0 to 3 are magenta, 4 to 11 coloured. The row number modulo
// 64 is added to blue, at most 0x40 + 63 = 0x7F, so it never carries into green; row 5 gives
// 0x20C045.
std::vector<Pixel> rasterPixels(int width, int height) {
  std::vector<Pixel> p(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p[static_cast<std::size_t>(y) * width + x] = (y / 4) % 3 == 0 ? 0xFF00FFu : 0x20C040u + (y & 63);
  return p;
}

bool writePngFile(const std::string& path, int width, int height, const std::vector<Pixel>& pixels) {
  return pixels.size() == static_cast<std::size_t>(width) * height && writePng(path, width, height, pixels.data());
}

bool writeJpegFile(const std::string& path, int width, int height, const std::vector<Pixel>& pixels,
                   int quality) {
  if (pixels.size() != static_cast<std::size_t>(width) * height) return false;
  std::vector<std::uint8_t> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The casts keep the low 8 bits: 0x123456 becomes the bytes 0x12, 0x34, 0x56.
    rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  JpegWriteJob job{};
  // jpeg_std_error fills in every handler, so error_exit is replaced after it. Both must be in
  // place before jpeg_create_compress, which can already report errors.
  job.cinfo.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = jpegFail;
  job.cinfo.client_data = &job;
  const bool ok = compressRows(&job, file, width, height, quality, rgb.data());
  // fclose comes first so the file is closed even after a failed compression, and a failed final
  // flush counts as failure too.
  return std::fclose(file) == 0 && ok;
}

const Pictures& pictures() {
  static const Pictures made = [] {
    Pictures p;
    p.worstCase = scratchPath("worst-1828x1462.png");
    p.raster = scratchPath("raster.png");
    p.png1024 = scratchPath("picture-1024x768.png");
    p.jpeg1024 = scratchPath("picture-1024x768.jpg");
    p.png2000 = scratchPath("picture-2000x1500.png");
    p.jpeg4000 = scratchPath("photo-4000x3000.jpg");
    // The && chain stops writing at the first failure, and ok carries that to the check below.
    bool ok = writePngFile(p.worstCase, 1828, 1462, photoPixels(1828, 1462, 1)) &&
              writePngFile(p.raster, 16, 256, rasterPixels(16, 256));
    const std::vector<Pixel> mid = photoPixels(1024, 768, 2);
    ok = ok && writePngFile(p.png1024, 1024, 768, mid) && writeJpegFile(p.jpeg1024, 1024, 768, mid, 90) &&
         writePngFile(p.png2000, 2000, 1500, photoPixels(2000, 1500, 3)) &&
         writeJpegFile(p.jpeg4000, 4000, 3000, photoPixels(4000, 3000, 4), 90);
#ifdef S3D_TESTGFX_DIR
    p.demo = std::string(S3D_TESTGFX_DIR) + "/XXXDEMO.png";
    p.demoRaster = std::string(S3D_TESTGFX_DIR) + "/raster.png";
    std::error_code ec;
    // Both files must exist, or neither is used: an empty demo selects the generated pair below,
    // as it does when the macro is not defined.
    if (!std::filesystem::is_regular_file(p.demo, ec) || !std::filesystem::is_regular_file(p.demoRaster, ec))
      p.demo.clear();
#endif
    if (p.demo.empty()) {
      p.demo = p.png1024;
      p.demoRaster = p.raster;
    }
    if (!ok) {
      std::fprintf(stderr, "s3d_bench: cannot write the pictures in %s\n", scratchDir().c_str());
      std::exit(1);
    }
    return p;
  }();
  return made;
}

void useJumpingClock() {
  setClock(Clock{[] {
                   static std::int64_t t = 0;
                   // t is static, so the time keeps rising across repeated calls of
                   // useJumpingClock and never starts over.
                   return t += 1000000000;
                 },
                 [](std::int64_t) {}, 1000000000});
}

// The clock, random seed and picture paths are set before startUp, which already loads the
// demonstration picture and the raster. Pair each call with stopProgram, since the path override
// and the clock are process-wide.
void startProgram(const std::string& picture, const std::string& raster) {
  headless::Config config;
  config.maxFrames = 0;
  headless::reset(config);
  useJumpingClock();
  seedRandom(1);
  overridePicturePaths(picture, raster);
  startUp();
}

void stopProgram() {
  shutDown();
  clearPicturePathOverride();
  useSystemClock();
}

// The command runs to its end before this returns, so timing the call covers all its work. The
// main loop's renderEffect is not part of it.
void runMenu(int menuId) {
  headless::queueMenu(menuId);
  handleMenuCommand(pollWindowEvent());
}

// A later timing under the same name replaces the earlier one.
void recordTiming(const std::string& name, double milliseconds) { timings()[name] = milliseconds; }

bool timingOf(const std::string& name, double& milliseconds) {
  // find, unlike operator[], adds no zero entry for an unknown name; milliseconds is then left as
  // it was.
  const auto it = timings().find(name);
  if (it == timings().end()) return false;
  milliseconds = it->second;
  return true;
}

}  // namespace bench
