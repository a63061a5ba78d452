// s3dpair's MP index reader on arbitrary bytes. A refusal leaves no
// pictures and says why; an index it accepts lists at least two pictures,
// each inside the bytes, starting with a JPEG start-of-image marker, no two
// sharing a byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "programs/s3dpair/mp_index.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<MpPicture> pictures;
  std::string why;
  if (readMpIndex(data, size, pictures, why) != MpIndexResult::Found) {
    require(pictures.empty(), "a refusal leaves no pictures");
    require(!why.empty(), "a refusal says why");
    return 0;
  }
  require(pictures.size() >= 2, "a stereo index lists two pictures or more");
  require(pictures[0].offset == 0, "the first picture is the file's start");
  for (const MpPicture& p : pictures) {
    require(p.size >= 2 && p.offset < size && p.size <= size - p.offset, "every picture lies inside the bytes");
    require(data[p.offset] == 0xFF && data[p.offset + 1] == 0xD8, "every picture starts as a JPEG");
  }
  std::vector<MpPicture> sorted = pictures;
  std::sort(sorted.begin(), sorted.end(), [](const MpPicture& a, const MpPicture& b) { return a.offset < b.offset; });
  for (std::size_t i = 1; i < sorted.size(); ++i)
    require(sorted[i - 1].offset + sorted[i - 1].size <= sorted[i].offset, "no two pictures share a byte");
  return 0;
}
