// renderEffect and the eight half-frame routines of the table of effects.
// Each half-frame is one scene and one flip; three effects build on what the
// previous half-frame left in the back buffer.
#include "render/effects.h"

#include <cstdint>
#include <limits>

#include "app/app_state.h"
#include "picture/source_picture.h"
#include "platform/flip_report.h"
#include "platform/screen.h"
#include "platform/timing.h"
#include "render/effect_table.h"

using namespace s3d;

namespace {

// The column bound follows viewWidth, halves to even.
std::int32_t columnBound() {
  return nearest(app.viewWidth);
}

Quad stripAt(std::int32_t x) {
  // The arrays always reach the bound; an entry past them counts as none.
  const auto i = static_cast<std::size_t>(x);
  return i < app.columnQuads.size() ? app.columnQuads[i] : 0;
}

// Positions are worked out in 64 bits: a shift of -2^31 or 2^31 - 1 puts a
// one-pixel quad far outside the buffer, where clamping keeps it outside.
int position(std::int64_t x) {
  if (x < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (x > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(x);
}

void draw(Quad quad, std::int64_t x) {
  drawQuad(quad, position(x), 0, kOpaqueAlpha);
}

// Runs body(x) for x = first, first + 2, ... while x <= the column bound;
// with skipEmpty, columns without a strip are left out whole. The bodies
// only draw, which changes no view size, so the bound is read once.
template <typename Body>
void forColumns(std::int32_t first, bool skipEmpty, Body body) {
  const std::int64_t bound = columnBound();
  for (std::int64_t x = first; x <= bound; x += 2) {
    const Quad strip = stripAt(static_cast<std::int32_t>(x));
    if (skipEmpty && strip == 0) continue;
    body(x, strip);
  }
}

constexpr int kEven = 0, kOdd = 1;

// parity: which columns the half-frame shows, for the flip report.
void halfFrame(int parity, void (*routine)()) {
  beginQuads();
  routine();
  endQuads();
  noteHalfFrame(parity);
  flipScreen(1);
}

}  // namespace

void drawAquaConturEven() {
  setQuadBlending(kBlendBothSrcAlpha, kBlendZero);
  forColumns(0, true, [](std::int64_t x, Quad strip) { draw(strip, x + randomInt(1)); });
}

void drawAquaConturOdd() {
  setQuadBlending(kBlendSrcAlpha, kBlendInvSrcAlpha);
  forColumns(1, true, [](std::int64_t x, Quad strip) { draw(strip, x - randomInt(1)); });
}

void drawOnePixVScanEven() {
  setQuadBlending(kBlendSrcAlpha, kBlendInvSrcAlpha);
  clearScreen(kBlack);
  forColumns(0, true, [](std::int64_t x, Quad strip) {
    draw(strip, x);
    draw(app.rasterQuad, x + 1);
  });
}

void drawOnePixVScanOdd() {
  clearScreen(kBlack);
  forColumns(1, true, [](std::int64_t x, Quad strip) {
    draw(strip, x);
    draw(app.rasterQuad, x - 1);
  });
}

void drawDynamicVScanEven() {
  forColumns(0, true, [](std::int64_t x, Quad strip) {
    draw(strip, x - app.shiftB);
    draw(app.rasterQuad, x + 3 - app.shiftB);
  });
}

void drawDynamicVScanOdd() {
  forColumns(1, true, [](std::int64_t x, Quad strip) {
    draw(strip, x + app.shiftA);
    draw(app.rasterQuad, x + 1 + app.shiftA);
  });
}

void drawVScanLineEven() {
  drawPicture();
  forColumns(0, false, [](std::int64_t x, Quad) { draw(app.rasterQuad, x - app.shiftA); });
}

void drawVScanLineOdd() {
  drawPicture();
  forColumns(1, false, [](std::int64_t x, Quad) { draw(app.rasterQuad, x + app.shiftA); });
}

bool effectDraws(EffectMode mode) {
  const EffectRow* row = effectRow(mode);
  return row && row->even;
}

void renderEffect(EffectMode mode) {
  // An effect that only presents leaves the picture as it is.
  if (!effectDraws(mode)) return;
  const EffectRow* row = effectRow(mode);
  halfFrame(kEven, row->even);
  halfFrame(kOdd, row->odd);
}
