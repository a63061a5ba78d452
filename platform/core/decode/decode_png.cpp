// PNG reading through libpng, from the bytes in memory. Every colour type and
// bit depth comes out as 8-bit RGB: palettes and low-depth greys expanded,
// 16-bit samples cut to their high byte, any alpha (channel or tRNS) dropped.
// It applies no gamma or colour-profile correction and reads no animation
// frames. Damage after the header gives a partial picture: rows (or
// interlace passes) not reached stay black. Ancillary chunks other than tRNS
// are passed over undecoded, and the compressed data is not followed far
// past the last row, so neither can cost much more than reading the file.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include "platform/core/decode/decode_common.h"
#include "platform/core/decode/decode_png.h"

using namespace s3d;

namespace {

// Everything the libpng callbacks and the setjmp frames touch: plain data.
struct PngJob {
  png_structp png;
  png_infop info;
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  png_uint_32 width;
  png_uint_32 height;
  int passes;
  // While the last row is read: where that began, and how far it may go.
  bool lastRow;
  std::size_t lastRowStart;
  std::size_t lastRowBudget;
  char why[200];
};

// Chunks we never use. Skipped, compressed text and colour profiles cannot
// make libpng inflate megabytes per chunk only to throw them away.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int kIgnoredChunkCount = sizeof kIgnoredChunks / 5;

// Once the last row is there, libpng inflates the rest of the data only to
// find its end, and a few kilobytes of file can hold gigabytes of zeros. The
// last row may take four times its size as stored (room for stored blocks
// and tiny chunks) and 16 KiB more (two of libpng's reads); beyond that the
// read fails, after the row is already in the picture.
std::size_t lastRowBudget(std::size_t storedRowBytes) { return 4 * (storedRowBytes + 1) + (16u << 10); }

// A short read must stop libpng: it would otherwise read garbage.
void readBytes(png_structp png, png_bytep dst, std::size_t length) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->size - job->pos) png_error(png, "PNG data ends early");
  if (job->lastRow && job->pos + length - job->lastRowStart > job->lastRowBudget)
    png_error(png, "PNG data goes on past the picture");
  std::memcpy(dst, job->data + job->pos, length);
  job->pos += length;
}

void onError(png_structp png, png_const_charp message) {
  PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->why, sizeof job->why, "%s", message ? message : "PNG error");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Plain C-style frame: libpng longjmps back here, so nothing in it may have a
// destructor. Rows come out as R, G, B, 0 bytes: four per pixel, so they can
// be read straight into the picture and fixed up in place afterwards.
bool readHeader(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_structp png = job->png;
  png_set_read_fn(png, job, readBytes);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
  png_read_info(png, job->info);
  job->lastRowBudget = lastRowBudget(png_get_rowbytes(png, job->info));
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_gray_to_rgb(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  job->passes = png_set_interlace_handling(png);
  png_read_update_info(png, job->info);
  job->width = png_get_image_width(png, job->info);
  job->height = png_get_image_height(png, job->info);
  if (png_get_bit_depth(png, job->info) != 8 || png_get_channels(png, job->info) != 4 ||
      png_get_rowbytes(png, job->info) != std::size_t{job->width} * 4) {
    std::snprintf(job->why, sizeof job->why, "unexpected PNG row layout");
    return false;
  }
  return true;
}

// Plain C-style frame as above. `rgbx` holds height rows of width * 4 bytes;
// an error leaves the rows not yet reached as they were (black).
void readRows(PngJob* job, std::uint8_t* rgbx) {
  if (setjmp(png_jmpbuf(job->png))) return;
  const std::size_t stride = std::size_t{job->width} * 4;
  for (int pass = 0; pass < job->passes; ++pass)
    for (png_uint_32 y = 0; y < job->height; ++y) {
      if (pass == job->passes - 1 && y == job->height - 1) {
        job->lastRow = true;
        job->lastRowStart = job->pos;
      }
      png_read_row(job->png, rgbx + y * stride, nullptr);
    }
}

}  // namespace

DecodeResult decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string& why) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
    return otherFormat(out, why, "not a PNG file");
  PngJob job{};
  job.data = data;
  job.size = size;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (!job.png) return refusePicture(out, why, "libpng could not start");
  job.info = png_create_info_struct(job.png);
  if (!job.info) {
    png_destroy_read_struct(&job.png, nullptr, nullptr);
    return refusePicture(out, why, "libpng could not start");
  }

  DecodeResult result = DecodeResult::Refused;
  if (!readHeader(&job)) {
    refusePicture(out, why, job.why[0] ? job.why : "unreadable PNG header");
  } else if (startPicture(out, job.width, job.height, why)) {
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(out.pixels.data());
    readRows(&job, bytes);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
      const std::uint8_t* p = bytes + 4 * i;
      out.pixels[i] = rgbPixel(p[0], p[1], p[2]);
    }
    if (job.why[0]) {  // say what stopped it
      why = job.why;
      out.partial = true;
    }
    result = DecodeResult::Decoded;
  }
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  return result;
}
