// Decimal text of 32-bit integers, both ways. The reading side is lenient the
// way a hand-edited settings file needs: leading blanks, one sign, digits,
// and whatever follows is ignored. No locale, no overflow check: values wrap
// modulo 2^32, done in unsigned arithmetic so nothing is undefined.
#include <cstdint>
#include <string>

#include "platform/files.h"

std::string intToText(std::int32_t value) {
  const bool negative = value < 0;
  // The magnitude in unsigned form also covers -2^31.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (negative) magnitude = 0u - magnitude;
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0);
  std::string text;
  if (negative) text += '-';
  while (n > 0) text += digits[--n];
  return text;
}

std::int32_t textToInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  } else if (i < text.size() && text[i] == '+') {
    ++i;
  }
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    ++i;
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}
