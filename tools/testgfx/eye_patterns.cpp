#include "tools/testgfx/eye_patterns.h"

#include <array>

namespace {

constexpr int kWidth = 800, kHeight = 600;

constexpr std::uint32_t rgb(int r, int g, int b) {
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
// Dark but never pure black: s3dtool's "S3D VScanLine" leaves black out.
constexpr std::uint32_t kDark = rgb(24, 24, 24);

// One view drawn at the picture's full size; only its own columns are kept.
struct View {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(kWidth) * kHeight, kDark);
  void fill(int x0, int y0, int x1, int y1, std::uint32_t p) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) pixels[std::size_t(y) * kWidth + x] = p;
  }
};

EyePattern interleave(const std::string& name, const View& left, const View& right) {
  EyePattern p{name, kWidth, kHeight, std::vector<std::uint32_t>(std::size_t(kWidth) * kHeight)};
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = (i % kWidth) % 2 == 0 ? left.pixels[i] : right.pixels[i];
  return p;
}

// A large "L" in the left view's left half and a large "R" in the right
// view's right half; each view is dark where the other has its letter.
EyePattern eyeIdentification() {
  View left, right;
  const std::uint32_t amber = rgb(250, 210, 60), blue = rgb(90, 200, 255);
  left.fill(120, 150, 180, 450, amber);  // stem
  left.fill(120, 390, 340, 450, amber);  // foot
  right.fill(460, 150, 520, 450, blue);  // stem
  right.fill(460, 150, 640, 210, blue);  // top of the bowl
  right.fill(460, 270, 640, 330, blue);  // bottom of the bowl
  right.fill(620, 170, 680, 310, blue);  // its right side
  for (int y = 330; y < 450; ++y) right.fill(520 + (y - 330), y, 580 + (y - 330), y + 1, blue);  // leg
  return interleave("eye_identification.png", left, right);
}

// Bars at four grey levels in one view, the other view dark there: the
// upper row in the left view, the lower row in the right view.
EyePattern crosstalk() {
  View left, right;
  const int levels[] = {255, 192, 128, 64};
  for (int i = 0; i < 4; ++i) {
    const int x0 = 50 + 185 * i;
    const std::uint32_t grey = rgb(levels[i], levels[i], levels[i]);
    left.fill(x0, 40, x0 + 140, 280, grey);
    right.fill(x0, 320, x0 + 140, 560, grey);
  }
  return interleave("crosstalk.png", left, right);
}

// 5 x 7 glyphs of the ruler's labels, one row a string.
using Glyph = std::array<const char*, 7>;
const Glyph* glyph(char c) {
  static const Glyph digits[] = {
      {"01110", "10001", "10011", "10101", "11001", "10001", "01110"},  // 0
      {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},  // 1
      {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},  // 2
      {"01110", "10001", "00001", "00110", "00001", "10001", "01110"},  // 3
      {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},  // 4
      {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},  // 5
      {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},  // 6
      {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},  // 7
      {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},  // 8
      {"01110", "10001", "10001", "01111", "00001", "00010", "01100"},  // 9
  };
  static const Glyph minus = {"00000", "00000", "00000", "11111", "00000", "00000", "00000"};
  static const Glyph plus = {"00000", "00100", "00100", "11111", "00100", "00100", "00000"};
  if (c >= '0' && c <= '9') return &digits[c - '0'];
  return c == '-' ? &minus : c == '+' ? &plus : nullptr;
}

// Text at 4 pixels a glyph dot, in both views at the same place (in the
// screen plane).
void label(View& left, View& right, int x, int y, const std::string& text, std::uint32_t colour) {
  for (char c : text) {
    if (const Glyph* g = glyph(c)) {
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if ((*g)[row][col] == '1') {
            left.fill(x + 4 * col, y + 4 * row, x + 4 * col + 4, y + 4 * row + 4, colour);
            right.fill(x + 4 * col, y + 4 * row, x + 4 * col + 4, y + 4 * row + 4, colour);
          }
    }
    x += 24;
  }
}

// Eleven bands, one per parallax d (in pixels of one view, two screen
// columns, which is what one keypad step changes): a yellow reference bar
// at the same place in both views (the screen plane) and a white mark that
// the right view has 2d screen columns further right than the left view.
EyePattern parallaxRuler() {
  View left, right;
  const int steps[] = {-16, -8, -4, -2, -1, 0, 1, 2, 4, 8, 16};
  const std::uint32_t white = rgb(235, 235, 235), yellow = rgb(240, 200, 40), grey = rgb(170, 170, 170);
  for (int band = 0; band < 11; ++band) {
    const int d = steps[band];
    const int y0 = 14 + 52 * band, y1 = y0 + 44;
    label(left, right, 40, y0 + 8, (d > 0 ? "+" : "") + std::to_string(d), grey);
    left.fill(300, y0, 304, y1, yellow);
    right.fill(300, y0, 304, y1, yellow);
    left.fill(500, y0, 504, y1, white);
    right.fill(500 + 2 * d, y0, 504 + 2 * d, y1, white);
  }
  return interleave("parallax_ruler.png", left, right);
}

}  // namespace

std::vector<EyePattern> eyePatterns() { return {eyeIdentification(), crosstalk(), parallaxRuler()}; }
