// Effect choice to first frame: the menu command that reloads, presents,
// rezooms and slices the picture (up to a 4000 x 3000 phone photo), beside
// decoding the same file with the bare library calls (file read included in
// both).
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include "app/app_state.h"
#include "bench/bench_support.h"

using namespace s3d;

namespace {

// ---- the bare library decodes ----------------------------------------------

// Plain C-style frames: the libraries longjmp out of their errors, so nothing
// here may have a destructor. Each decode makes its own picture buffer once
// the header gives the size, as any decode must, and frees it at the end.
struct BarePng {
  png_structp png;
  png_infop info;
  std::uint8_t* pixels;
};

bool barePngDecode(BarePng* job, std::FILE* file) {
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!job->png) return false;
  job->info = png_create_info_struct(job->png);
  if (!job->info || setjmp(png_jmpbuf(job->png))) {
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    std::free(job->pixels);
    return false;
  }
  png_init_io(job->png, file);
  png_read_info(job->png, job->info);
  png_read_update_info(job->png, job->info);
  const png_uint_32 height = png_get_image_height(job->png, job->info);
  const std::size_t stride = png_get_rowbytes(job->png, job->info);
  job->pixels = static_cast<std::uint8_t*>(std::malloc(stride * height));
  if (!job->pixels) png_error(job->png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(job->png, job->pixels + y * stride, nullptr);
  png_read_end(job->png, nullptr);
  png_destroy_read_struct(&job->png, &job->info, nullptr);
  std::free(job->pixels);
  return true;
}

struct BareJpeg {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  std::uint8_t* pixels;
};

[[noreturn]] void bareJpegFail(j_common_ptr cinfo) {
  std::longjmp(static_cast<BareJpeg*>(cinfo->client_data)->jump, 1);
}

bool bareJpegDecode(BareJpeg* job, std::FILE* file) {
  job->cinfo.err = jpeg_std_error(&job->errors);
  job->errors.error_exit = bareJpegFail;
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) {
    jpeg_destroy_decompress(&job->cinfo);
    std::free(job->pixels);
    return false;
  }
  jpeg_create_decompress(&job->cinfo);
  jpeg_stdio_src(&job->cinfo, file);
  jpeg_read_header(&job->cinfo, TRUE);
  jpeg_start_decompress(&job->cinfo);
  const std::size_t stride = std::size_t{job->cinfo.output_width} * job->cinfo.output_components;
  job->pixels = static_cast<std::uint8_t*>(std::malloc(stride * job->cinfo.output_height));
  if (!job->pixels) bareJpegFail(reinterpret_cast<j_common_ptr>(&job->cinfo));
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    JSAMPROW row = job->pixels + std::size_t{job->cinfo.output_scanline} * stride;
    jpeg_read_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&job->cinfo);
  jpeg_destroy_decompress(&job->cinfo);
  std::free(job->pixels);
  return true;
}

void bareDecodeBench(benchmark::State& state, const std::string& path, bool jpeg) {
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    bool ok = file != nullptr;
    if (ok && jpeg) {
      BareJpeg job{};
      ok = bareJpegDecode(&job, file);
    } else if (ok) {
      BarePng job{};
      ok = barePngDecode(&job, file);
    }
    if (file) std::fclose(file);
    if (!ok) {
      state.SkipWithError("the bare decode failed");
      break;
    }
  }
}

void BM_BareDecode_Png1024(benchmark::State& s) { bareDecodeBench(s, bench::pictures().png1024, false); }
void BM_BareDecode_Jpeg1024(benchmark::State& s) { bareDecodeBench(s, bench::pictures().jpeg1024, true); }
void BM_BareDecode_Png2000(benchmark::State& s) { bareDecodeBench(s, bench::pictures().png2000, false); }
// The start-up picture, the reference of the start-up figures.
void BM_BareDecode_Demo(benchmark::State& s) { bareDecodeBench(s, bench::pictures().demo, false); }
BENCHMARK(BM_BareDecode_Png1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDecode_Jpeg1024)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_BareDecode_Jpeg4000(benchmark::State& s) { bareDecodeBench(s, bench::pictures().jpeg4000, true); }
BENCHMARK(BM_BareDecode_Png2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDecode_Jpeg4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDecode_Demo)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the effect choice -------------------------------------------------------

// Choosing Dynamic VSCAN runs loadSourcePicture, presentPicture,
// rezoomPicture and sliceColumns; the frame it presents is the first one the
// user sees, and the effect's own first frame follows with the slicing done.
void effectChoiceBench(benchmark::State& state, const std::string& picture, int expectedStrips) {
  bench::startProgram(picture, bench::pictures().raster);
  for (auto _ : state) bench::runMenu(MenuDynamicVScan);
  if (static_cast<int>(app.columnQuads.size()) != expectedStrips || app.pictureQuad == 0)
    state.SkipWithError(("the picture did not load and slice as expected: " +
                         std::to_string(app.columnQuads.size()) + " strips, not " + std::to_string(expectedStrips))
                            .c_str());
  bench::stopProgram();
}

void BM_EffectChoice_Png1024(benchmark::State& s) { effectChoiceBench(s, bench::pictures().png1024, 718); }
void BM_EffectChoice_Jpeg1024(benchmark::State& s) { effectChoiceBench(s, bench::pictures().jpeg1024, 718); }
// 2000 x 1500 and 4000 x 3000 are both fitted whole into the 1280 x 1024
// back buffer: 1280 columns, and one strip more.
void BM_EffectChoice_Png2000(benchmark::State& s) { effectChoiceBench(s, bench::pictures().png2000, 1281); }
BENCHMARK(BM_EffectChoice_Png1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectChoice_Jpeg1024)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_EffectChoice_Jpeg4000(benchmark::State& s) { effectChoiceBench(s, bench::pictures().jpeg4000, 1281); }
BENCHMARK(BM_EffectChoice_Png2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectChoice_Jpeg4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
