// Decimal text of 32-bit integers, both ways, including the wrap-around cases.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace {

TEST(Text, TextToIntFollowsTheLenientRules) {
  struct Case {
    const char* text;
    std::int32_t want;
  };
  const Case cases[] = {
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"abc", 0},
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"+5", 5},
      {"  \t-12", -12},   // blanks and tabs before the sign
      {"- 12", 0},        // but none after it
      {"--5", 0},         // one sign at most
      {"+-5", 0},
      {"\n5", 0},         // only blanks and tabs are skipped
      {"12abc", 12},
      {"3.9", 3},
      {"0x1F", 0},
      {"7 8", 7},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},   // 2^31 wraps
      {"-2147483648", INT32_MIN},
      {"4294967296", 0},           // 2^32
      {"4294967301", 5},           // 2^32 + 5
      {"-4294967297", -1},
      {"99999999999", 1215752191},  // 99999999999 mod 2^32
  };
  for (const Case& c : cases) EXPECT_EQ(textToInt(c.text), c.want) << '"' << c.text << '"';
}

TEST(Text, IntToTextIsPlainDecimal) {
  struct Case {
    std::int32_t value;
    const char* want;
  };
  const Case cases[] = {
      {0, "0"},          {-1, "-1"},
      {7, "7"},          {10, "10"},
      {-100, "-100"},    {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(intToText(c.value), c.want) << c.value;
}

TEST(Text, EveryValueSurvivesTheRoundTrip) {
  for (std::int32_t v : {0, -1, 1, 9, -9, 10, 1000000, INT32_MIN, INT32_MIN + 1, INT32_MAX,
                         INT32_MAX - 1})
    EXPECT_EQ(textToInt(intToText(v)), v) << v;
  // A spread over the whole range, stepping by a prime so all digit counts occur.
  std::uint32_t u = 0;
  for (int i = 0; i < 5000; ++i, u += 858993u * 1009u + 7u) {
    const auto v = static_cast<std::int32_t>(u);
    ASSERT_EQ(textToInt(intToText(v)), v) << v;
  }
}

}  // namespace
