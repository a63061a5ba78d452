// The MP index of a multi-picture file (.mpo): where each individual JPEG
// picture lies in the file. Stereo cameras write the left view first and
// the right view second. A pure function over the file's bytes, so the fuzz
// target and the tests call it as s3dpair does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MpPicture {
  std::uint64_t offset = 0;  // from the start of the file
  std::uint64_t size = 0;    // bytes
  std::uint32_t attribute = 0;
};

enum class MpIndexResult {
  NotJpeg,     // the file does not start as a JPEG picture
  NoIndex,     // a JPEG without an MP index: a plain JPEG, not an MPO
  Damaged,     // an MP index that cannot be used; `why` says which part
  TooFew,      // a sound index listing fewer than two pictures
  Found,       // `pictures` holds every listed picture, in the index's order
};

// Reads the MP index from the first picture's APP2 "MPF" segment. Found
// only when the index lists at least two pictures and every one lies
// inside the file, starts with a JPEG start-of-image marker and overlaps no
// other. Otherwise `pictures` is empty and `why` is one plain sentence.
MpIndexResult readMpIndex(const std::uint8_t* data, std::size_t size, std::vector<MpPicture>& pictures,
                          std::string& why);
