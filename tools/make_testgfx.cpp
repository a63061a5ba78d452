// Makes the two pictures in TESTGFX/: XXXDEMO.png, an 800 x 600 scene (the
// largest size the program shows without shrinking, so every pixel reaches
// the screen 1:1) whose overlapping shaded shapes give clear depth cues and
// whose patches of one-pixel stripes, magenta and pure black areas show what
// each effect does to single columns and to the transparent colours; and
// raster.png, 16 x 256, coloured stripes on magenta (the transparent colour
// of the raster). The output is the same on every run.
//   make_testgfx [folder]     (default: TESTGFX)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "programs/png_writer.h"
#include "tools/testgfx/eye_patterns.h"

namespace {

struct Canvas {
  int width, height;
  std::vector<std::uint32_t> pixels;
  Canvas(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  void set(int x, int y, std::uint32_t p) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[std::size_t(y) * width + x] = p;
  }
  void fill(int x0, int y0, int x1, int y1, std::uint32_t p) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, p);
  }
};

constexpr std::uint32_t rgb(int r, int g, int b) {
  return (std::uint32_t(r & 255) << 16) | (std::uint32_t(g & 255) << 8) | std::uint32_t(b & 255);
}
constexpr std::uint32_t kMagenta = rgb(255, 0, 255);
constexpr std::uint32_t kBlack = rgb(0, 0, 0);
constexpr std::uint32_t kWhite = rgb(255, 255, 255);

int channel(double v) { return std::clamp(static_cast<int>(std::lround(v)), 1, 254); }

// Shades a base colour; kept off 0 and 255 so the scene itself never
// produces pure black or the transparent magenta by accident.
std::uint32_t shade(int r, int g, int b, double light) {
  return rgb(channel(r * light), channel(g * light), channel(b * light));
}

constexpr int kDemoWidth = 800, kDemoHeight = 600;
constexpr int kHorizon = 340;

void drawSkyAndFloor(Canvas& c) {
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (y < kHorizon) {
        const double t = double(y) / kHorizon;
        c.set(x, y, rgb(channel(40 + 130 * t), channel(70 + 130 * t), channel(140 + 95 * t)));
        continue;
      }
      // A checkered floor in perspective: squares shrink and fade towards
      // the horizon.
      const double depth = 7000.0 / (y - kHorizon + 10);
      const double across = (x - c.width / 2) * depth / 300.0;
      const bool dark = ((int(std::floor(across / 40.0)) + int(std::floor(depth / 40.0))) & 1) != 0;
      const double fog = std::clamp((depth - 20.0) / 700.0, 0.0, 0.8);
      const double r = (dark ? 120 : 205) * (1 - fog) + 170 * fog;
      const double g = (dark ? 88 : 172) * (1 - fog) + 200 * fog;
      const double b = (dark ? 60 : 122) * (1 - fog) + 235 * fog;
      c.set(x, y, rgb(channel(r), channel(g), channel(b)));
    }
  }
}

void drawShadow(Canvas& c, int cx, int cy, int rx, int ry) {
  for (int y = cy - ry; y <= cy + ry; ++y) {
    for (int x = cx - rx; x <= cx + rx; ++x) {
      const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
      if (dx * dx + dy * dy > 1.0 || x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
      const std::uint32_t p = c.pixels[std::size_t(y) * c.width + x];
      c.set(x, y, shade((p >> 16) & 255, (p >> 8) & 255, p & 255, 0.55));
    }
  }
}

// A ball lit from the upper left, with a highlight: near balls are drawn
// after far ones and hide them.
void drawBall(Canvas& c, int cx, int cy, int radius, int r, int g, int b) {
  const double lx = -0.5, ly = -0.6, lz = 0.62;
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      const double nx = double(x - cx) / radius, ny = double(y - cy) / radius;
      const double d2 = nx * nx + ny * ny;
      if (d2 > 1.0) continue;
      const double nz = std::sqrt(1.0 - d2);
      const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
      const double highlight = std::pow(std::max(0.0, 2 * diffuse * nz - lz), 30.0);
      const double light = 0.25 + 0.85 * diffuse;
      c.set(x, y, rgb(channel(r * light + 230 * highlight), channel(g * light + 230 * highlight),
                      channel(b * light + 230 * highlight)));
    }
  }
}

// A box seen from above and to the right: front, top and side faces each
// with their own brightness.
void drawBox(Canvas& c, int x0, int y0, int size, int depth) {
  const int r = 230, g = 140, b = 40;
  c.fill(x0, y0, x0 + size, y0 + size, shade(r, g, b, 0.95));  // front
  for (int up = 1; up <= depth; ++up)                            // top
    for (int x = x0 + up; x < x0 + size + up; ++x) c.set(x, y0 - up, shade(r, g, b, 1.1));
  for (int k = 0; k < depth; ++k)                                // side
    for (int y = y0 - k; y < y0 + size - k; ++y) c.set(x0 + size + k, y, shade(r, g, b, 0.6));
}

// Vertical stripes in bands, each band one pair of colours: an even/odd
// column test. A band of one-pixel stripes shows one colour in the even
// half-frame and the other in the odd one; each pair comes also the other
// way round, so the two half-frames differ in every band. The last band has
// two-pixel stripes, which stay whole in both. Black is the colour key,
// magenta the transparent colour of the strips and the raster. x0 is even,
// so a stripe's column in the file is its column on screen.
constexpr std::uint32_t kRed = rgb(230, 30, 30), kCyan = rgb(30, 220, 230), kYellow = rgb(240, 230, 20),
                        kBlue = rgb(30, 40, 220);
struct StripeBand {
  std::uint32_t even, odd;
  int width;  // of one stripe
};
constexpr StripeBand kStripeBands[] = {{kRed, kCyan, 1},    {kCyan, kRed, 1},     {kWhite, kBlack, 1},
                                       {kBlack, kWhite, 1}, {kYellow, kBlue, 1},  {kBlue, kYellow, 1},
                                       {kMagenta, kWhite, 1}, {kWhite, kMagenta, 1}, {kWhite, kBlack, 2}};

void drawStripePanel(Canvas& c, int x0, int y0, int width, int bandHeight) {
  // A grey frame, two pixels wide, so the panel's edges are easy to find.
  c.fill(x0 - 2, y0 - 2, x0 + width + 2, y0 + int(std::size(kStripeBands)) * bandHeight + 2, rgb(128, 128, 128));
  int y = y0;
  for (const StripeBand& band : kStripeBands) {
    for (int row = 0; row < bandHeight; ++row, ++y)
      for (int x = x0; x < x0 + width; ++x) c.set(x, y, ((x - x0) / band.width) % 2 == 0 ? band.even : band.odd);
  }
}

// A ruler along the top: white ticks on black every 10 columns, longer every 50.
void drawRuler(Canvas& c) {
  c.fill(0, 0, c.width, 14, kBlack);
  for (int x = 0; x < c.width; x += 10) {
    const int length = x % 50 == 0 ? 13 : 6;
    for (int y = 0; y < length; ++y) c.set(x, y, kWhite);
  }
}

Canvas demonstration() {
  Canvas c(kDemoWidth, kDemoHeight, kBlack);
  drawSkyAndFloor(c);
  drawRuler(c);
  // Magenta and pure black areas, side by side.
  c.fill(30, 34, 200, 86, kMagenta);
  c.fill(30, 96, 200, 150, kBlack);
  c.fill(46, 108, 184, 138, kMagenta);
  drawStripePanel(c, 560, 34, 210, 16);
  drawShadow(c, 190, 478, 100, 17);
  drawShadow(c, 335, 406, 58, 11);
  drawShadow(c, 438, 446, 82, 14);
  drawShadow(c, 562, 530, 117, 20);
  drawBox(c, 86, 367, 117, 47);
  drawBall(c, 335, 348, 56, 60, 90, 230);
  drawBall(c, 438, 367, 78, 60, 200, 80);
  drawBall(c, 560, 420, 110, 220, 50, 40);
  // Nearest of all: one-pixel stripes across the whole width (every
  // column of the window), then a black strip and a magenta band, whose
  // last row is the picture's last.
  for (int y = 544; y < 556; ++y)
    for (int x = 0; x < c.width; ++x) c.set(x, y, x % 2 == 0 ? kYellow : kBlue);
  c.fill(0, 562, c.width, 574, kBlack);
  c.fill(0, 580, c.width, c.height, kMagenta);
  return c;
}

// Stripes in the middle columns, so the column a 1-pixel-wide quad samples
// (the middle one) carries them; everything else is magenta.
Canvas raster() {
  Canvas c(16, 256, kMagenta);
  const std::uint32_t colours[] = {kWhite, rgb(255, 255, 0), rgb(0, 255, 255), rgb(0, 255, 0)};
  for (int y = 0; y < c.height; ++y) {
    if (y % 16 >= 8) continue;
    for (int x = 4; x < 12; ++x) c.set(x, y, colours[(y / 16) % 4]);
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "TESTGFX";
  const Canvas demo = demonstration();
  const Canvas stripes = raster();
  const std::string demoPath = folder + "/XXXDEMO.png", rasterPath = folder + "/raster.png";
  if (!writePng(demoPath, demo.width, demo.height, demo.pixels.data())) {
    std::fprintf(stderr, "make_testgfx: cannot write %s\n", demoPath.c_str());
    return 1;
  }
  if (!writePng(rasterPath, stripes.width, stripes.height, stripes.pixels.data())) {
    std::fprintf(stderr, "make_testgfx: cannot write %s\n", rasterPath.c_str());
    return 1;
  }
  for (const EyePattern& p : eyePatterns()) {
    const std::string path = folder + "/" + p.fileName;
    if (!writePng(path, p.width, p.height, p.pixels.data())) {
      std::fprintf(stderr, "make_testgfx: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("wrote %s and %s\n", demoPath.c_str(), rasterPath.c_str());
  return 0;
}
