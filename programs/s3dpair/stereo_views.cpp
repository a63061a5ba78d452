/*
 * Turns one or two picture files into a left and a right image, each with the aspect it is to be
 * shown at. readStereoViews picks the route: two files are decoded in turn, an MPO is decoded at
 * the first two byte ranges of its index, and any other single picture is decoded once and cut in
 * halves. A layout left at Auto is settled from the file's bytes first and its name second. Each
 * step reports trouble through one shared PairFailure and returns false, which its caller passes
 * straight up.
 */
#include "programs/s3dpair/stereo_views.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/core/decode/decode_jpeg.h"
#include "platform/core/decode/decode_png.h"
#include "platform/core/decode/decode_tiff.h"
#include "platform/core/decode/picture_file.h"
#include "programs/s3dpair/mp_index.h"

namespace {

// Returns false so that a caller can record the failure and leave in one statement.
bool fail(PairFailure& failure, PairExit code, std::string text) {
  failure.code = code;
  failure.text = std::move(text);
  return false;
}

// The decoders s3dpair reads views with (BMP comes with the core's reader).
const std::vector<DecodeFn>& pairDecoders() {
  static const std::vector<DecodeFn> list = {&decodeJpeg, &decodePng, &decodeTiff};
  return list;
}

// Keeps two kinds of trouble apart for the exit code: an unreadable file returns kPairUnreadable,
// a refused one leaves the switch and ends as kPairBadPicture.
bool readFile(const std::string& path, std::vector<std::uint8_t>& data, PairFailure& failure) {
  std::string why;
  switch (readPictureFile(path, data, why)) {
    case PictureLoad::Loaded:
      return true;
    case PictureLoad::Unreadable:
      return fail(failure, kPairUnreadable, path + ": " + why);
    case PictureLoad::Refused:
      break;
  }
  return fail(failure, kPairBadPicture, path + ": " + why);
}

// Decodes by content, whole: a picture the decoder could read only in part
// is refused, as half a view would pass for a picture.
bool decodeWhole(const std::uint8_t* data, std::size_t size, const std::string& what, Image& image,
                 PairFailure& failure) {
  std::string why;
  if (decodePicture(data, size, pairDecoders(), image, why) != PictureLoad::Loaded)
    return fail(failure, kPairBadPicture, what + ": " + why);
  if (image.partial) {
    // Drops the pixels decoded so far, so no half view stays in the caller's image.
    image = Image{};
    return fail(failure, kPairBadPicture, what + ": damaged picture (" + why + ")");
  }
  return true;
}

// `tail` must be in lower case, as only the name's characters are lowered: "A.MPO" matches ".mpo".
bool endsWith(const std::string& name, const char* tail) {
  const std::string t = tail;
  if (name.size() < t.size()) return false;
  return std::equal(t.begin(), t.end(), name.end() - static_cast<std::ptrdiff_t>(t.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Copies the part (x0, y0, w, h) of `whole` into `part`.
void cut(const Image& whole, int x0, int y0, int w, int h, Image& part) {
  // The rectangle must lie inside `whole`; nothing here checks it. Rows are stored without gaps,
  // one element per pixel.
  part.width = w;
  part.height = h;
  part.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // For the right half of an 8 x 4 picture (x0 = 4, w = 4), row 1 is read from element 1 * 8 + 4
    // = 12 and written from element 4.
    const auto from = whole.pixels.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * whole.width + x0);
    std::copy(from, from + w, part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
  }
}

// Splits one picture holding both views into its halves.
bool split(const Image& whole, const std::string& path, PairLayout layout, bool rightFirst, StereoView& left,
           StereoView& right, PairFailure& failure) {
  const bool across = layout == PairLayout::Sbs || layout == PairLayout::SbsHalf || layout == PairLayout::Jps;
  const int side = across ? whole.width : whole.height;
  if (side < 2 || side % 2 != 0)
    return fail(failure, kPairLayout,
                path + ": " + std::to_string(whole.width) + " x " + std::to_string(whole.height) + " cannot be split " +
                    (across ? "into a left and a right half (the width is odd)"
                            : "into a top and a bottom half (the height is odd)"));
  // Bound by reference, so the cuts below write straight into the caller's views whichever half
  // comes first.
  StereoView& first = rightFirst ? right : left;
  StereoView& second = rightFirst ? left : right;
  if (across) {
    cut(whole, 0, 0, side / 2, whole.height, first.image);
    cut(whole, side / 2, 0, side / 2, whole.height, second.image);
  } else {
    cut(whole, 0, 0, whole.width, side / 2, first.image);
    cut(whole, 0, side / 2, whole.width, side / 2, second.image);
  }
  // Half-size layouts squeeze each view to half its width or height.
  const double stretch = layout == PairLayout::SbsHalf ? 2.0 : layout == PairLayout::TbHalf ? 0.5 : 1.0;
  // A 1920 x 1080 sbs-half picture is cut to 960 x 1080 and gets 2 * 960 / 1080 = 1.78; as tb-half
  // it is cut to 1920 x 540 and gets 0.5 * 1920 / 540 = 1.78, the whole picture's ratio both
  // times.
  for (StereoView* v : {&left, &right})
    v->aspect = stretch * static_cast<double>(v->image.width) / static_cast<double>(v->image.height);
  return true;
}

void setAspect(StereoView& v) {
  v.aspect = static_cast<double>(v.image.width) / static_cast<double>(v.image.height);
}

bool readMpo(const std::string& path, const std::vector<std::uint8_t>& data, StereoView& left, StereoView& right,
             std::vector<std::string>& notes, PairFailure& failure) {
  std::vector<MpPicture> pictures;
  std::string why;
  // No index at all means the file is not an MPO; an index that is there but unusable has its own
  // exit code.
  switch (readMpIndex(data.data(), data.size(), pictures, why)) {
    case MpIndexResult::NotJpeg:
    case MpIndexResult::NoIndex:
      return fail(failure, kPairNotMpo, path + ": not an MPO: " + why);
    case MpIndexResult::Damaged:
    case MpIndexResult::TooFew:
      return fail(failure, kPairBadIndex, path + ": " + why);
    case MpIndexResult::Found:
      break;
  }
  if (pictures.size() > 2)
    notes.push_back(path + " holds " + std::to_string(pictures.size()) +
                    " pictures; the first two are taken as the left and the right view");
  const char* names[] = {"the left view (picture 1)", "the right view (picture 2)"};
  StereoView* views[] = {&left, &right};
  for (int i = 0; i < 2; ++i) {
    const MpPicture& p = pictures[static_cast<std::size_t>(i)];
    // Found guarantees at least two entries, each inside the file, so the lookup and the pointer
    // stay within `data`. Offsets count from the start of the file.
    if (!decodeWhole(data.data() + p.offset, static_cast<std::size_t>(p.size), path + ", " + names[i],
                     views[i]->image, failure))
      return false;
    setAspect(*views[i]);
  }
  return true;
}

}  // namespace

// An unknown name leaves `layout` as it was.
bool pairLayoutByName(const std::string& name, PairLayout& layout) {
  static const std::pair<const char*, PairLayout> names[] = {
      {"mpo", PairLayout::Mpo}, {"jps", PairLayout::Jps},         {"sbs", PairLayout::Sbs},
      {"sbs-half", PairLayout::SbsHalf}, {"tb", PairLayout::Tb}, {"tb-half", PairLayout::TbHalf}};
  for (const auto& [n, l] : names) {
    if (name == n) {
      layout = l;
      return true;
    }
  }
  return false;
}

// After a failure the views may be partly filled: if the second file fails, `left` already holds
// the first.
bool readStereoViews(const PairInput& input, StereoView& left, StereoView& right, std::vector<std::string>& notes,
                     PairFailure& failure) {
  if (input.files.size() == 2) {
    if (input.layout != PairLayout::Auto)
      return fail(failure, kPairUsage, "--layout is for one picture holding both views, not for two files");
    StereoView* views[] = {&left, &right};
    for (int i = 0; i < 2; ++i) {
      std::vector<std::uint8_t> data;
      // Decoding runs only once the read has succeeded, so `failure` tells of the first step that
      // went wrong.
      if (!readFile(input.files[static_cast<std::size_t>(i)], data, failure) ||
          !decodeWhole(data.data(), data.size(), input.files[static_cast<std::size_t>(i)], views[i]->image, failure))
        return false;
      setAspect(*views[i]);
    }
  } else if (input.files.size() == 1) {
    const std::string& path = input.files[0];
    std::vector<std::uint8_t> data;
    if (!readFile(path, data, failure)) return false;
    PairLayout layout = input.layout;
    if (layout == PairLayout::Auto) {
      std::vector<MpPicture> pictures;
      std::string why;
      const MpIndexResult index = readMpIndex(data.data(), data.size(), pictures, why);
      // Damaged and TooFew count as an MPO too: readMpo reads the index again and reports what is
      // wrong with it, instead of the user being asked for a layout.
      if (index != MpIndexResult::NotJpeg && index != MpIndexResult::NoIndex) layout = PairLayout::Mpo;
      else if (endsWith(path, ".mpo")) layout = PairLayout::Mpo;
      else if (endsWith(path, ".jps")) layout = PairLayout::Jps;
      else
        return fail(failure, kPairUsage,
                    path + ": one picture without an MP index: say how it holds the views with "
                           "--layout sbs, sbs-half, tb or tb-half");
    }
    if (layout == PairLayout::Mpo) {
      if (!readMpo(path, data, left, right, notes, failure)) return false;
    } else {
      Image whole;
      if (!decodeWhole(data.data(), data.size(), path, whole, failure)) return false;
      // A JPS holds the right view on the left, for viewing cross-eyed.
      const bool rightFirst = layout == PairLayout::Jps ? true : input.cross;
      if (!split(whole, path, layout, rightFirst, left, right, failure)) return false;
    }
  } else {
    return fail(failure, kPairUsage, "give one stereo picture, or two pictures: the left view, then the right");
  }
  // Runs after the halves are assigned, so --cross and --swap together cancel out on a
  // side-by-side picture. Each aspect moves with its image.
  if (input.swap) std::swap(left, right);
  return true;
}
