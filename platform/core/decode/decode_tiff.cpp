// TIFF reading through libtiff, from the bytes in memory, with the library's
// whole-picture RGBA reader. Only the first directory (page) is read. Files
// with Compression 6 (old-style JPEG) or 32946 (old Deflate) are refused, and
// so is anything the RGBA reader cannot handle at all (unusual photometric
// or sample layouts). Colours are taken as stored, also beside a straight
// alpha channel. A read that fails partway keeps what it gave, the rest
// black. The library's warnings and errors are silenced for the whole process.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include <tiffio.h>
#include "platform/core/decode/decode_common.h"
#include "platform/core/decode/decode_tiff.h"

using namespace s3d;

namespace {

constexpr std::uint16_t kOldJpeg = 6;
constexpr std::uint16_t kOldDeflate = 32946;
// The largest buffer the library may take at once: one strip of the largest
// allowed picture at 16-bit RGBA. Many extra samples per pixel could
// otherwise ask for gigabytes from a file of a few bytes.
constexpr tmsize_t kLibraryAllocation = tmsize_t{256} << 20;

struct MemoryFile {
  const std::uint8_t* data;
  std::uint64_t size;
  std::uint64_t pos;
  int errors;  // what the library reported for this file
};

MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t count) {
  MemoryFile& f = fileOf(handle);
  if (count <= 0 || f.pos >= f.size) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), f.size - f.pos);
  std::memcpy(buffer, f.data + f.pos, n);
  f.pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& f = fileOf(handle);
  const auto delta = static_cast<std::int64_t>(offset);
  std::uint64_t base;
  switch (whence) {
    case SEEK_SET: f.pos = offset; return f.pos;
    case SEEK_CUR: base = f.pos; break;
    case SEEK_END: base = f.size; break;
    default: return static_cast<toff_t>(-1);
  }
  if (delta < 0 && static_cast<std::uint64_t>(-(delta + 1)) + 1 > base) return static_cast<toff_t>(-1);
  f.pos = base + delta;  // past the end is allowed: reads there give nothing
  return f.pos;
}

int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return fileOf(handle).size; }

// The library only reads through the map (a read-only file map otherwise).
int mapProc(thandle_t handle, void** base, toff_t* size) {
  MemoryFile& f = fileOf(handle);
  *base = const_cast<std::uint8_t*>(f.data);
  *size = f.size;
  return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

// Counted, not printed: a strip the library cannot read leaves its rows
// black and the picture partial.
int countError(TIFF*, void* file, const char*, const char*, va_list) {
  ++static_cast<MemoryFile*>(file)->errors;
  return 1;
}

void silenceLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
    TIFFSetErrorHandlerExt(nullptr);
  });
}

bool looksLikeTiff(const std::uint8_t* d, std::size_t size) {
  if (size < 8) return false;
  const bool little = d[0] == 'I' && d[1] == 'I' && d[3] == 0 && (d[2] == 42 || d[2] == 43);
  const bool big = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
  return little || big;
}

// The RGBA reader multiplies an unassociated (straight) alpha into the
// colours, which darkens them. The alpha is dropped here anyway, and the
// other formats show the colours as stored: told that the alpha is already
// associated, the reader passes the stored colours through unchanged.
void keepStraightColours(TIFF* tif) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds) return;
  std::vector<std::uint16_t> changed(kinds, kinds + count);
  bool straight = false;
  for (std::uint16_t& kind : changed) {
    if (kind != EXTRASAMPLE_UNASSALPHA) continue;
    kind = EXTRASAMPLE_ASSOCALPHA;
    straight = true;
  }
  if (straight) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, changed.data());
}

const char* readPicture(TIFF* tif, MemoryFile& file, Image& out, std::string& why) {
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression == kOldJpeg) return "TIFF compression 6 (old-style JPEG) is not supported";
  if (compression == kOldDeflate) return "TIFF compression 32946 (Deflate) is not supported";
  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
    return "TIFF without a picture size";
  keepStraightColours(tif);
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif, message)) return "TIFF layout not readable as RGB";
  if (!startPicture(out, width, height, why)) return nullptr;  // `why` already says why
  auto* raster = reinterpret_cast<std::uint32_t*>(out.pixels.data());
  file.errors = 0;
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 0) || file.errors > 0) {
    out.partial = true;
    why = "damaged TIFF data";
  }
  for (Pixel& p : out.pixels) p = rgbPixel(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p));
  return nullptr;
}

}  // namespace

DecodeResult decodeTiff(const std::uint8_t* data, std::size_t size, Image& out, std::string& why) {
  if (!data || !looksLikeTiff(data, size)) return otherFormat(out, why, "not a TIFF file");
  silenceLibrary();
  MemoryFile file{data, size, 0, 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return refusePicture(out, why, "out of memory");
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLibraryAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, countError, &file);
  TIFF* tif = TIFFClientOpenExt("memory", "r", &file, readProc, writeProc, seekProc, closeProc, sizeProc,
                                mapProc, unmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif) return refusePicture(out, why, "unreadable TIFF");
  why.clear();
  const char* refusal = readPicture(tif, file, out, why);
  TIFFClose(tif);
  if (refusal) return refusePicture(out, why, refusal);
  return out.pixels.empty() ? DecodeResult::Refused : DecodeResult::Decoded;
}
