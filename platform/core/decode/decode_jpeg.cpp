// JPEG reading through libjpeg (6b interface), from the bytes in memory.
// Greyscale comes out as RGB, colour through the library's own conversion,
// and CMYK / YCCK is turned into RGB as Adobe writes it (inverted inks:
// r = c * k / 255 on the stored values; without an Adobe marker the inks are
// taken as plain). Other colour spaces are refused. It reads nothing the
// library cannot (12-bit samples, lossless files) and applies no colour
// profile. A fatal error after the header gives the rows decoded so far, the
// rest black; more than kMaxScans progressive scans count as such an error.
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include "platform/core/decode/decode_common.h"
#include "platform/core/decode/decode_jpeg.h"

using namespace s3d;

namespace {

// A file can repeat progressive scans almost without end, each one a full
// pass over the coefficients; real files have a few dozen.
constexpr int kMaxScans = 500;
// Memory the library may use beside our picture (coefficients of a
// progressive file of the largest allowed size fit).
constexpr long kLibraryMemory = 512L << 20;

// Everything the libjpeg callbacks and the setjmp frames touch: plain data.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  const std::uint8_t* data;
  std::size_t size;
  bool cmyk;
  bool invertedInks;
  bool straight;     // the library writes our pixels itself (see kStraightPixels)
  bool rowsStarted;  // ... and has begun to
  char why[JMSG_LENGTH_MAX];
};

// Where the library can write blue, green, red and a spare byte per pixel,
// which on a little-endian machine is our pixel with its top byte to clear,
// rows go straight into the picture with the library's own fast colour
// conversion, instead of through a row of RGB.
#if defined(JCS_EXTENSIONS)
constexpr bool kStraightPixels = std::endian::native == std::endian::little;
constexpr J_COLOR_SPACE kStraightSpace = JCS_EXT_BGRX;
#else
constexpr bool kStraightPixels = false;
constexpr J_COLOR_SPACE kStraightSpace = JCS_RGB;
#endif

JpegJob* jobOf(j_common_ptr cinfo) { return static_cast<JpegJob*>(cinfo->client_data); }

[[noreturn]] void onFatal(j_common_ptr cinfo) {
  JpegJob* job = jobOf(cinfo);
  (*cinfo->err->format_message)(cinfo, job->why);
  std::longjmp(job->jump, 1);
}

// A warning (level -1) means damaged data: the rows it spoils are still
// given, so the picture is partial; the first one says why.
void onMessage(j_common_ptr cinfo, int level) {
  JpegJob* job = jobOf(cinfo);
  if (level < 0 && !job->why[0]) (*cinfo->err->format_message)(cinfo, job->why);
}
void onOutput(j_common_ptr) {}

void onProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxScans) return;
  JpegJob* job = jobOf(cinfo);
  std::snprintf(job->why, sizeof job->why, "too many JPEG scans");
  std::longjmp(job->jump, 1);
}

// Plain C-style frame: the library longjmps back here, so nothing in it may
// have a destructor. Gives the picture size in cinfo.image_width/height.
bool readHeader(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr cinfo = &job->cinfo;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kLibraryMemory;
  cinfo->progress = &job->progress;
  jpeg_mem_src(cinfo, job->data, job->size);
  jpeg_read_header(cinfo, TRUE);
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE: case JCS_YCbCr: case JCS_RGB:
      cinfo->out_color_space = kStraightSpace;
      job->straight = kStraightPixels;
      break;
    case JCS_CMYK: case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      job->cmyk = true;
      job->invertedInks = cinfo->saw_Adobe_marker;
      break;
    default:
      std::snprintf(job->why, sizeof job->why, "unsupported JPEG colour space");
      return false;
  }
  cinfo->dct_method = JDCT_ISLOW;
  return true;
}

void storeRow(const JpegJob* job, const std::uint8_t* row, Pixel* dst, JDIMENSION width) {
  if (!job->cmyk) {
    for (JDIMENSION x = 0; x < width; ++x, row += 3) dst[x] = rgbPixel(row[0], row[1], row[2]);
    return;
  }
  for (JDIMENSION x = 0; x < width; ++x, row += 4) {
    unsigned c = row[0], m = row[1], y = row[2], k = row[3];
    if (!job->invertedInks) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    dst[x] = rgbPixel((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
  }
}

// Plain C-style frame as above. `row` holds width * 4 bytes; `pixels` the
// picture, which keeps black wherever decoding did not reach.
void readRows(JpegJob* job, Pixel* pixels, std::uint8_t* row) {
  j_decompress_ptr cinfo = &job->cinfo;
  if (setjmp(job->jump)) {
    // The row the library was writing into the picture when it stopped is
    // not kept: only whole rows are.
    if (job->rowsStarted && cinfo->output_scanline < cinfo->output_height)
      std::memset(pixels + std::size_t{cinfo->output_scanline} * cinfo->output_width, 0,
                  std::size_t{cinfo->output_width} * sizeof(Pixel));
    return;
  }
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
      cinfo->output_components != (job->cmyk || job->straight ? 4 : 3)) {
    std::snprintf(job->why, sizeof job->why, "unexpected JPEG output layout");
    return;
  }
  job->rowsStarted = job->straight;
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION y = cinfo->output_scanline;
    Pixel* dst = pixels + std::size_t{y} * cinfo->output_width;
    JSAMPROW rows[1] = {job->straight ? reinterpret_cast<JSAMPROW>(dst) : row};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) {
      if (job->straight) std::memset(dst, 0, std::size_t{cinfo->output_width} * sizeof(Pixel));
      return;
    }
    if (job->straight) {
      const JDIMENSION width = cinfo->output_width;  // read once: dst might alias it, as far as the compiler knows
      for (JDIMENSION x = 0; x < width; ++x) dst[x] &= 0xFFFFFFu;
    } else {
      storeRow(job, row, dst, cinfo->output_width);
    }
  }
  jpeg_finish_decompress(cinfo);
}

}  // namespace

DecodeResult decodeJpeg(const std::uint8_t* data, std::size_t size, Image& out, std::string& why) {
  if (!data || size < 2 || data[0] != 0xFF || data[1] != 0xD8)
    return otherFormat(out, why, "not a JPEG file");
  JpegJob state{};  // plain data: the longjmps never leave the frames below
  JpegJob* job = &state;
  job->data = data;
  job->size = size;
  job->cinfo.err = jpeg_std_error(&job->errors);
  job->errors.error_exit = onFatal;
  job->errors.emit_message = onMessage;
  job->errors.output_message = onOutput;
  job->progress.progress_monitor = onProgress;
  job->cinfo.client_data = job;

  DecodeResult result = DecodeResult::Refused;
  if (!readHeader(job)) {
    refusePicture(out, why, job->why[0] ? job->why : "unreadable JPEG header");
  } else if (startPicture(out, job->cinfo.image_width, job->cinfo.image_height, why)) {
    std::vector<std::uint8_t> row;
    bool rowReady = true;
    try {
      row.resize(std::size_t{job->cinfo.image_width} * 4);
    } catch (const std::bad_alloc&) {
      rowReady = false;
    }
    if (rowReady) {
      readRows(job, out.pixels.data(), row.data());
      if (job->why[0]) {  // say what stopped it
        why = job->why;
        out.partial = true;
      }
      result = DecodeResult::Decoded;
    } else {
      refusePicture(out, why, "out of memory");
    }
  }
  jpeg_destroy_decompress(&job->cinfo);  // safe on a half-made struct too
  return result;
}
