// The MP index, read as the Multi-Picture Format (CIPA DC-007) lays it out:
// in the first picture's APP2 segment, after "MPF\0", a TIFF-style header
// (byte order, offset of the index IFD) whose offsets count from the byte
// order mark. The index IFD's NumberOfImages (0xB001) gives the count and
// its MP Entry (0xB002) points to 16 bytes per picture: attribute, size,
// offset (0 for the first picture, the file's own start), two dependent
// picture numbers. Every number read is checked against the bytes there
// are before it is used.
#include "programs/s3dpair/mp_index.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kNumberOfImages = 0xB001;
constexpr std::uint16_t kMpEntry = 0xB002;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeUndefined = 7;
constexpr std::size_t kEntryBytes = 16;

// The bytes of the MP header: from the byte order mark to the segment's end.
struct Header {
  const std::uint8_t* bytes;
  std::size_t size;
  bool bigEndian;

  bool has(std::uint64_t offset, std::uint64_t count) const { return offset <= size && count <= size - offset; }
  std::uint16_t u16(std::size_t at) const {
    return bigEndian ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1])
                     : static_cast<std::uint16_t>(bytes[at + 1] << 8 | bytes[at]);
  }
  std::uint32_t u32(std::size_t at) const {
    const std::uint32_t a = u16(at), b = u16(at + 2);
    return bigEndian ? (a << 16 | b) : (b << 16 | a);
  }
};

MpIndexResult fail(std::vector<MpPicture>& pictures, std::string& why, MpIndexResult result, std::string text) {
  pictures.clear();
  why = std::move(text);
  return result;
}

// Finds the APP2 "MPF" segment among the first picture's markers, before
// its scan data. False when there is none.
bool findMpfSegment(const std::uint8_t* data, std::size_t size, std::size_t& start, std::size_t& end) {
  std::size_t at = 2;
  while (at + 1 < size) {
    if (data[at] != 0xFF) return false;  // not a marker where one must be
    std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // scan data or the end: no index before it
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // markers without a length
      continue;
    }
    if (at + 4 > size) return false;
    const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || length > size - at - 2) return false;
    const std::size_t body = at + 4, bodyEnd = at + 2 + length;
    if (marker == 0xE2 && bodyEnd - body >= 4 && data[body] == 'M' && data[body + 1] == 'P' &&
        data[body + 2] == 'F' && data[body + 3] == 0) {
      start = body + 4;
      end = bodyEnd;
      return true;
    }
    at = bodyEnd;
  }
  return false;
}

}  // namespace

MpIndexResult readMpIndex(const std::uint8_t* data, std::size_t size, std::vector<MpPicture>& pictures,
                          std::string& why) {
  pictures.clear();
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return fail(pictures, why, MpIndexResult::NotJpeg, "not a JPEG picture");
  std::size_t start = 0, end = 0;
  if (!findMpfSegment(data, size, start, end))
    return fail(pictures, why, MpIndexResult::NoIndex, "a plain JPEG picture: it has no MP index (APP2 \"MPF\")");

  using R = MpIndexResult;
  Header h{data + start, end - start, false};
  if (!h.has(0, 8)) return fail(pictures, why, R::Damaged, "the MP header is cut short");
  if (h.bytes[0] == 'M' && h.bytes[1] == 'M' && h.bytes[2] == 0 && h.bytes[3] == 0x2A) h.bigEndian = true;
  else if (!(h.bytes[0] == 'I' && h.bytes[1] == 'I' && h.bytes[2] == 0x2A && h.bytes[3] == 0))
    return fail(pictures, why, R::Damaged, "the MP header has no byte order mark");
  const std::uint32_t ifd = h.u32(4);
  if (ifd < 8 || !h.has(ifd, 2)) return fail(pictures, why, R::Damaged, "the MP index lies outside its segment");
  const std::uint16_t tags = h.u16(ifd);
  if (!h.has(ifd + 2, std::uint64_t{tags} * 12))
    return fail(pictures, why, R::Damaged, "the MP index's tags run past its segment");

  bool haveCount = false, haveEntries = false;
  std::uint32_t count = 0, entryBytes = 0, entryOffset = 0;
  for (std::uint16_t t = 0; t < tags; ++t) {
    const std::size_t at = ifd + 2 + std::size_t{t} * 12;
    const std::uint16_t tag = h.u16(at), type = h.u16(at + 2);
    const std::uint32_t n = h.u32(at + 4), value = h.u32(at + 8);
    if (tag == kNumberOfImages && type == kTypeLong && n == 1) {
      haveCount = true;
      count = value;
    } else if (tag == kMpEntry && type == kTypeUndefined) {
      haveEntries = true;
      entryBytes = n;
      entryOffset = value;
    }
  }
  if (!haveCount) return fail(pictures, why, R::Damaged, "the MP index gives no number of pictures");
  if (count < 2)
    return fail(pictures, why, R::TooFew,
                "the MP index lists " + std::to_string(count) + (count == 1 ? " picture" : " pictures") +
                    ", a stereo pair needs two");
  if (!haveEntries) return fail(pictures, why, R::Damaged, "the MP index has no picture entries");
  if (std::uint64_t{entryBytes} != std::uint64_t{count} * kEntryBytes)
    return fail(pictures, why, R::Damaged,
                "the MP index lists " + std::to_string(count) + " pictures but has entries for " +
                    std::to_string(entryBytes / kEntryBytes));
  if (!h.has(entryOffset, entryBytes))
    return fail(pictures, why, R::Damaged, "the MP index's picture entries run past its segment");

  std::vector<MpPicture> found;
  found.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = entryOffset + std::size_t{i} * kEntryBytes;
    MpPicture p;
    p.attribute = h.u32(at);
    p.size = h.u32(at + 4);
    const std::uint32_t offset = h.u32(at + 8);
    // The first picture's offset is 0: it is the file's own start. Every
    // other counts from the MP header's byte order mark.
    p.offset = i == 0 ? 0 : std::uint64_t{start} + offset;
    const std::string which = "picture " + std::to_string(i + 1);
    if (i > 0 && offset == 0)
      return fail(pictures, why, R::Damaged, "the MP index gives " + which + " no place in the file");
    if (p.size == 0) return fail(pictures, why, R::Damaged, "the MP index gives " + which + " no bytes");
    if (p.offset >= size || p.size > size - p.offset)
      return fail(pictures, why, R::Damaged,
                  "the MP index places " + which + " at bytes " + std::to_string(p.offset) + " to " +
                      std::to_string(p.offset + p.size) + ", outside the file of " + std::to_string(size) +
                      " bytes");
    if (p.size < 2 || data[p.offset] != 0xFF || data[p.offset + 1] != 0xD8)
      return fail(pictures, why, R::Damaged,
                  "the MP index places " + which + " at byte " + std::to_string(p.offset) +
                      ", where no JPEG picture starts");
    found.push_back(p);
  }
  // No two pictures may share bytes: sorted by start, each ends before the
  // next begins.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return found[a].offset < found[b].offset; });
  for (std::uint32_t k = 1; k < count; ++k) {
    const MpPicture& before = found[order[k - 1]];
    if (before.offset + before.size > found[order[k]].offset)
      return fail(pictures, why, R::Damaged,
                  "the MP index's pictures " + std::to_string(order[k - 1] + 1) + " and " +
                      std::to_string(order[k] + 1) + " overlap");
  }
  pictures = std::move(found);
  why.clear();
  return R::Found;
}
