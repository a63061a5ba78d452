// The MP index reader on multi-picture files built here byte by byte: sound
// ones in both byte orders, and a table of hostile indexes, each of which
// must be refused with a reason and no pictures, never read past the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programs/s3dpair/mp_index.h"

namespace {

// An MPO as a camera lays it out: SOI, APP2 "MPF" (header, index IFD,
// 16-byte entries), EOI; then the further pictures, each SOI ... EOI.
struct MpoBytes {
  // Byte order of the index alone; the JPEG markers and the segment length do not follow it.
  bool bigEndian = false;
  // The count the index declares, kept apart from `pictures` so that a case can make the two
  // disagree.
  std::uint32_t count = 2;
  std::uint32_t entryBytes = 0;  // 0: count x 16, as it should be
  // Counted from the byte order mark. build() writes the IFD at 8 whatever stands here, so another
  // value makes the index point elsewhere.
  std::uint32_t ifdOffset = 8;
  // The declared number of tags; build() writes three in any case.
  std::uint16_t tags = 3;
  int pictures = 2;              // pictures actually in the file
  // (size, offset) per entry; filled by build() unless a case changes them.
  std::function<void(std::vector<std::uint32_t>& sizes, std::vector<std::uint32_t>& offsets)> tamper;

  // The offsets in the entries count from this byte, not from the start of the file.
  static constexpr std::size_t kHeaderAt = 10;  // SOI, APP2 marker and length, "MPF\0"
  static constexpr std::size_t kPictureBytes = 20;

  // Lays out the file by `pictures`, not by `count`, so a false count changes the declared values
  // but no positions. With two pictures the header takes 82 bytes, the segment length is 88, the
  // first picture has 94 bytes and the file 114.
  std::vector<std::uint8_t> build() const {
    const std::uint32_t entries = static_cast<std::uint32_t>(pictures);
    // Byte order mark and IFD offset (8), tag count (2), three tags of 12, the next-IFD link (4),
    // then 16 bytes per entry.
    const std::size_t headerBytes = 8 + 2 + 3 * 12 + 4 + 16 * std::size_t{entries};
    // A JPEG segment's length counts its own two bytes and the "MPF\0" but not the marker before
    // them.
    const std::size_t segmentLength = 2 + 4 + headerBytes;
    const std::size_t firstSize = 2 + 2 + segmentLength + 2;
    std::vector<std::uint32_t> sizes, offsets;
    for (std::uint32_t i = 0; i < entries; ++i) {
      sizes.push_back(i == 0 ? static_cast<std::uint32_t>(firstSize) : kPictureBytes);
      // The first picture's offset is 0 by the format's convention. The second lies at byte 94 of
      // a two-picture file, so its entry says 94 - 10 = 84.
      offsets.push_back(i == 0 ? 0u : static_cast<std::uint32_t>(firstSize + (i - 1) * kPictureBytes - kHeaderAt));
    }
    // Runs before a byte is written. The vectors have one element per picture in the file, so a
    // case that touches index 2 must first set `pictures` to 3.
    if (tamper) tamper(sizes, offsets);

    std::vector<std::uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE2};
    // High byte first even in a little-endian index, since this length belongs to the JPEG.
    b.push_back(static_cast<std::uint8_t>(segmentLength >> 8));
    b.push_back(static_cast<std::uint8_t>(segmentLength));
    b.insert(b.end(), {'M', 'P', 'F', 0});
    const auto u16 = [&](std::uint32_t v) {
      if (bigEndian) b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
      else b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    const auto u32 = [&](std::uint32_t v) {
      if (bigEndian) {
        u16(v >> 16);
        u16(v & 0xFFFF);
      } else {
        u16(v & 0xFFFF);
        u16(v >> 16);
      }
    };
    if (bigEndian) b.insert(b.end(), {'M', 'M', 0, 0x2A});
    else b.insert(b.end(), {'I', 'I', 0x2A, 0});
    u32(ifdOffset);
    u16(tags);
    // The version's four characters fit in the tag's value field and go in as bytes, without
    // regard to byte order.
    u16(0xB000), u16(7), u32(4), b.insert(b.end(), {'0', '1', '0', '0'});
    u16(0xB001), u16(4), u32(1), u32(count);
    // The product is 32 bits wide and wraps: a count of 0xFFFFFFFF declares 0xFFFFFFF0 bytes. The
    // last value, 50, is where the entries start, counted from the byte order mark.
    u16(0xB002), u16(7), u32(entryBytes ? entryBytes : count * 16), u32(8 + 2 + 3 * 12 + 4);
    u32(0);  // no next IFD
    for (std::uint32_t i = 0; i < entries; ++i) {
      u32(i == 0 ? 0x030000u : 0x020002u);  // primary picture, then disparity pictures
      u32(sizes[i]);
      u32(offsets[i]);
      u16(0), u16(0);
    }
    // Ends the first picture; the next one starts right behind it.
    b.insert(b.end(), {0xFF, 0xD9});
    for (int i = 1; i < pictures; ++i) {
      // The filler holds no 0xFF, so no marker can be found inside a picture but its own first and
      // last two bytes.
      std::vector<std::uint8_t> picture(kPictureBytes, 0x55);
      picture[0] = 0xFF, picture[1] = 0xD8, picture[kPictureBytes - 2] = 0xFF, picture[kPictureBytes - 1] = 0xD9;
      b.insert(b.end(), picture.begin(), picture.end());
    }
    return b;
  }
};

MpIndexResult read(const std::vector<std::uint8_t>& bytes, std::vector<MpPicture>& pictures, std::string& why) {
  return readMpIndex(bytes.data(), bytes.size(), pictures, why);
}

TEST(MpIndex, SoundIndexInEitherByteOrderGivesEveryPictureWhereItLies) {
  for (bool bigEndian : {false, true}) {
    for (int count : {2, 3}) {
      MpoBytes mpo;
      mpo.bigEndian = bigEndian;
      mpo.count = static_cast<std::uint32_t>(count);
      mpo.pictures = count;
      const std::vector<std::uint8_t> bytes = mpo.build();
      std::vector<MpPicture> pictures;
      std::string why;
      ASSERT_EQ(read(bytes, pictures, why), MpIndexResult::Found) << why;
      ASSERT_EQ(pictures.size(), static_cast<std::size_t>(count));
      // Worked out from the file's length, not from build()'s own sums: three pictures make 150
      // bytes, less 2 x 20 leaves 110.
      const std::size_t firstSize = bytes.size() - (count - 1) * MpoBytes::kPictureBytes;
      EXPECT_EQ(pictures[0].offset, 0u);
      EXPECT_EQ(pictures[0].size, firstSize);
      EXPECT_EQ(pictures[0].attribute, 0x030000u);
      for (int i = 1; i < count; ++i) {
        // The reader must give offsets from the start of the file: the 84 stored for the second of
        // two pictures comes back as 94.
        EXPECT_EQ(pictures[i].offset, firstSize + (i - 1) * MpoBytes::kPictureBytes) << "picture " << i;
        EXPECT_EQ(pictures[i].size, MpoBytes::kPictureBytes);
        EXPECT_EQ(pictures[i].attribute, 0x020002u);
      }
      EXPECT_TRUE(why.empty());
    }
  }
}

// The fixture's segment ends exactly six tags after the tag count (the
// three it uses, then the next-IFD link and the entries, 72 bytes), so six
// declared tags fit and a seventh would be read from past the segment.
TEST(MpIndex, DeclaredTagsMustFitInTheSegmentTwelveBytesEach) {
  const struct {
    std::uint16_t tags;
    MpIndexResult expected;
  } cases[] = {{6, MpIndexResult::Found}, {7, MpIndexResult::Damaged}, {12, MpIndexResult::Damaged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    MpoBytes mpo;
    mpo.tags = c.tags;
    const std::vector<std::uint8_t> bytes = mpo.build();
    // The length at bytes 4 and 5 counts from byte 4 on, so 88 puts the segment's end at 92.
    const std::size_t segmentEnd = 4 + (std::size_t{bytes[4]} << 8 | bytes[5]);
    // Should the fixture's layout change, this stops the test before the limit of six and seven
    // tags loses its meaning.
    ASSERT_EQ(segmentEnd - (MpoBytes::kHeaderAt + 8 + 2), 6u * 12) << "the fixture's room for tags";
    std::vector<MpPicture> pictures;
    std::string why;
    // With six tags declared, the link and the entries are read as tags four to six. Their numbers
    // come out as 0, 0 and 20, so none is mistaken for one of the three real tags.
    EXPECT_EQ(read(bytes, pictures, why), c.expected) << why;
    if (c.expected == MpIndexResult::Damaged) {
      EXPECT_TRUE(pictures.empty());
      EXPECT_NE(why.find("tags run past"), std::string::npos) << why;
    }
  }
}

struct HostileCase {
  const char* name;
  MpIndexResult expected;
  const char* reasonHas;  // a part of the reason the user reads
  // Changes the fixture before its bytes are built; null where a case needs no such change.
  std::function<void(MpoBytes&)> make;
  std::function<void(std::vector<std::uint8_t>&)> after;  // edits of the built bytes
};

class HostileMpIndex : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileMpIndex, IsRefusedWithAReasonAndNoPictures) {
  const HostileCase& c = GetParam();
  MpoBytes mpo;
  // Calling an empty std::function throws, hence the test here and before `after`.
  if (c.make) c.make(mpo);
  std::vector<std::uint8_t> bytes = mpo.build();
  if (c.after) c.after(bytes);
  // Exactly as long as the file: a read past it shows under the sanitizers.
  std::vector<MpPicture> pictures{MpPicture{}};
  std::string why;
  EXPECT_EQ(read(bytes, pictures, why), c.expected);
  // The vector went in with one element, so this shows that the reader clears what it was given.
  EXPECT_TRUE(pictures.empty());
  EXPECT_NE(why.find(c.reasonHas), std::string::npos) << why;
}

using Sizes = std::vector<std::uint32_t>;
// Edits in `after` use fixed places: 4 and 5 are the segment's length, 6 the "M" of "MPF", 10 the
// byte order mark. Sizes are chosen to reach one check each: the second picture ends at 94 + 20 =
// 114, the file's end, so one byte more runs past it. Moving its start by 2 and cutting its size
// by 2 keeps that end, which leaves the start marker to fail. In the wrap-around case, 32-bit sums
// would give 0xFFFFFFFF + 10 = 9, a place inside the file.
const HostileCase kHostile[] = {
    {"NotAJpeg", MpIndexResult::NotJpeg, "not a JPEG", nullptr, [](auto& b) { b[0] = 'B'; }},
    {"PlainJpegWithoutIndex", MpIndexResult::NoIndex, "plain JPEG", nullptr, [](auto& b) { b[6] = 'X'; }},
    {"IndexAfterTheScanData", MpIndexResult::NoIndex, "plain JPEG", nullptr,
     [](auto& b) { b.insert(b.begin() + 2, {0xFF, 0xDA}); }},
    {"SegmentLongerThanTheFile", MpIndexResult::NoIndex, "plain JPEG", nullptr, [](auto& b) { b[4] = 0xFF; }},
    {"CountZero", MpIndexResult::TooFew, "lists 0 pictures", [](MpoBytes& m) { m.count = 0; }, nullptr},
    {"CountOne", MpIndexResult::TooFew, "lists 1 picture,", [](MpoBytes& m) { m.count = 1; }, nullptr},
    {"HugeCount", MpIndexResult::Damaged, "entries", [](MpoBytes& m) { m.count = 0xFFFFFFFFu; }, nullptr},
    {"HugeCountWithMatchingEntrySize", MpIndexResult::Damaged, "run past",
     [](MpoBytes& m) { m.count = 100000, m.entryBytes = 1600000; }, nullptr},
    {"EntrySizeDisagreesWithCount", MpIndexResult::Damaged, "has entries for 1",
     [](MpoBytes& m) { m.entryBytes = 16; }, nullptr},
    {"SecondPictureOffsetPastTheEnd", MpIndexResult::Damaged, "outside the file",
     [](MpoBytes& m) { m.tamper = [](Sizes&, Sizes& o) { o[1] = 100000; }; }, nullptr},
    {"SecondPictureRunsPastTheEnd", MpIndexResult::Damaged, "outside the file",
     [](MpoBytes& m) { m.tamper = [](Sizes& s, Sizes&) { s[1] += 1; }; }, nullptr},
    {"OffsetAndSizeWrapAround", MpIndexResult::Damaged, "outside the file",
     [](MpoBytes& m) { m.tamper = [](Sizes& s, Sizes& o) { o[1] = 0xFFFFFFFFu, s[1] = 0xFFFFFFFFu; }; }, nullptr},
    {"FirstPictureLargerThanTheFile", MpIndexResult::Damaged, "outside the file",
     [](MpoBytes& m) { m.tamper = [](Sizes& s, Sizes&) { s[0] = 0x7FFFFFFF; }; }, nullptr},
    {"SecondPictureAtOffsetZero", MpIndexResult::Damaged, "no place",
     [](MpoBytes& m) { m.tamper = [](Sizes&, Sizes& o) { o[1] = 0; }; }, nullptr},
    {"SecondPictureWithoutBytes", MpIndexResult::Damaged, "no bytes",
     [](MpoBytes& m) { m.tamper = [](Sizes& s, Sizes&) { s[1] = 0; }; }, nullptr},
    {"SecondPictureNotAtAJpegStart", MpIndexResult::Damaged, "no JPEG picture starts",
     [](MpoBytes& m) { m.tamper = [](Sizes& s, Sizes& o) { o[1] += 2, s[1] -= 2; }; }, nullptr},
    {"PicturesOverlap", MpIndexResult::Damaged, "overlap",
     [](MpoBytes& m) { m.tamper = [](Sizes& s, Sizes&) { s[0] += 4; }; }, nullptr},
    {"ThirdPictureOverlapsTheSecond", MpIndexResult::Damaged, "pictures 2 and 3 overlap",
     [](MpoBytes& m) {
       m.count = 3, m.pictures = 3;
       // The third entry repeats the second, so both pass the bounds and start checks and the
       // overlap between them is what remains to be found.
       m.tamper = [](Sizes& s, Sizes& o) { o[2] = o[1], s[2] = s[1]; };
     },
     nullptr},
    {"IndexOutsideItsSegment", MpIndexResult::Damaged, "outside its segment",
     [](MpoBytes& m) { m.ifdOffset = 60000; }, nullptr},
    {"IndexOffsetInsideTheHeader", MpIndexResult::Damaged, "outside its segment",
     [](MpoBytes& m) { m.ifdOffset = 4; }, nullptr},
    {"TooManyTags", MpIndexResult::Damaged, "tags run past", [](MpoBytes& m) { m.tags = 0xFFFF; }, nullptr},
    {"NoByteOrderMark", MpIndexResult::Damaged, "byte order", nullptr, [](auto& b) { b[10] = 'X'; }},
    {"SegmentCutBeforeTheHeader", MpIndexResult::Damaged, "cut short", nullptr,
     [](auto& b) { b[4] = 0, b[5] = 9; }},
};

// The names become part of the test names, so GoogleTest needs them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostileMpIndex, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
