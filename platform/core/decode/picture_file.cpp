/*
 * Turns a picture file into checked, opaque pixels. The file is read whole into memory, then its
 * first bytes choose the built-in BMP decoder or the caller's list of decoders, tried in order
 * until one succeeds. Whatever comes back has its size and pixel count checked again before it is
 * accepted. Failures end as a PictureLoad value with the reason in `why`, and a failed decode
 * leaves the picture empty.
 */
#include "platform/core/decode/picture_file.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/core/decode/decode_bmp.h"
#include "platform/core/native_path.h"

namespace {

PictureLoad fail(PictureLoad result, std::string& why, std::string text) {
  why = std::move(text);
  return result;
}

// Runs one decoder; an exception from inside a library wrapper becomes a refusal.
DecodeResult runDecoder(DecodeFn fn, const std::uint8_t* data, std::size_t size, Image& out, std::string& why) {
  // The picture is reset because a decoder may throw with it half filled. std::bad_alloc is caught
  // here too, as it derives from std::exception.
  try {
    return fn(data, size, out, why);
  } catch (const std::exception&) {
    out = Image{};
    why = "the decoder failed";
    return DecodeResult::Refused;
  }
}

}  // namespace

PictureLoad readPictureFile(const std::string& path, std::vector<std::uint8_t>& data, std::string& why) {
  data.clear();
  if (path.empty()) return fail(PictureLoad::Unreadable, why, "no file name");
  std::error_code ec;
  const std::filesystem::path native = nativePath(path);
  const std::filesystem::file_status status = std::filesystem::status(native, ec);
  // `ec` needs no test of its own: when the status cannot be determined, its type is none, which
  // does not count as existing.
  if (!std::filesystem::exists(status)) return fail(PictureLoad::Unreadable, why, "no such file");
  if (!std::filesystem::is_regular_file(status)) return fail(PictureLoad::Unreadable, why, "not a file");
  const std::uintmax_t size = std::filesystem::file_size(native, ec);
  if (ec) return fail(PictureLoad::Unreadable, why, "cannot be read");
  // Tested before the file is opened or any memory taken, so an oversized file costs nothing.
  if (size > kMaxPictureFileBytes) return fail(PictureLoad::Refused, why, "file larger than 512 MiB");
  std::FILE* f = openNativeFile(path, "rb");
  if (!f) return fail(PictureLoad::Unreadable, why, "cannot be opened for reading");
  bool allocated = true;
  try {
    data.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    allocated = false;
  } catch (const std::length_error&) {
    allocated = false;
  }
  // An empty file counts as read. A file that shrank since its size was taken gives a short read
  // and fails.
  const bool read = allocated && (size == 0 || std::fread(data.data(), 1, data.size(), f) == data.size());
  std::fclose(f);
  if (!allocated) return fail(PictureLoad::Refused, why, "out of memory for the file");
  if (!read) return fail(PictureLoad::Unreadable, why, "cannot be read");
  return PictureLoad::Loaded;
}

PictureLoad decodePicture(const std::uint8_t* data, std::size_t size, const std::vector<DecodeFn>& decoders,
                          Image& out, std::string& why) {
  out = Image{};
  why.clear();
  // The size test comes first because an empty file may arrive with a null `data`.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    // BMP is read by the core itself, whichever decoders are enabled.
    if (runDecoder(&decodeBmp, data, size, out, why) != DecodeResult::Decoded) {
      out = Image{};
      return PictureLoad::Refused;
    }
  } else {
    // The other decoders only say the format is not theirs.
    std::string known;
    bool decoded = false;
    for (DecodeFn fn : decoders) {
      out = Image{};
      why.clear();
      const DecodeResult result = runDecoder(fn, data, size, out, why);
      if (result == DecodeResult::Decoded) {
        decoded = true;
        break;
      }
      // The first refusal is kept, since later decoders overwrite `why`. If one says "unreadable
      // JPEG header" and the next "not a PNG file", the caller gets the JPEG reason.
      if (known.empty() && result == DecodeResult::Refused) known = why;
    }
    if (!decoded) {
      out = Image{};
      return fail(PictureLoad::Refused, why, known.empty() ? "not a BMP, JPEG, TIFF or PNG picture" : known);
    }
  }
  // Copied out because the message below still needs them after `out` is emptied.
  const int width = out.width, height = out.height;
  if (width <= 0 || height <= 0 ||
      !pictureSizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
    out = Image{};
    return fail(PictureLoad::Refused, why,
                "picture too large (or empty): " + std::to_string(width) + " x " + std::to_string(height));
  }
  // Code that walks the rows by width and height relies on this match to stay inside the vector.
  if (out.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    out = Image{};
    return fail(PictureLoad::Refused, why, "the decoder gave the wrong number of pixels");
  }
  // Opaque whatever the decoder left in the top byte.
  for (s3d::Pixel& p : out.pixels) p &= 0xFFFFFFu;
  // For a partial picture `why` may still hold what stopped the decoder, so text there does not
  // mean failure.
  return PictureLoad::Loaded;
}

PictureLoad loadPicture(const std::string& path, const std::vector<DecodeFn>& decoders, Image& out,
                        std::string& why) {
  out = Image{};
  std::vector<std::uint8_t> data;
  const PictureLoad read = readPictureFile(path, data, why);
  if (read != PictureLoad::Loaded) return read;
  return decodePicture(data.data(), data.size(), decoders, out, why);
}
