// Quads and scenes: textured rectangles made from texture-capable sprites,
// drawn into the back buffer between beginQuads and endQuads. The "device"
// is the software rasteriser: drawQuad only notes the draw, and the scene's
// draws are rasterised together (row_drawing.cpp) when the scene ends or
// anything else needs the back buffer first. It has no depth test, no
// smooth filtering and no vertex colours other than white with an alpha.
#include <new>
#include "platform/core/raster/reference_rasteriser.h"
#include "platform/core/scene_state.h"
#include "platform/core/sprite_objects.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/screen.h"

using namespace s3d;

namespace {
constexpr int kFirstBlendCode = kBlendZero;
constexpr int kLastBlendCode = kBlendBothInvSrcAlpha;
bool validBlendCode(int code) { return code >= kFirstBlendCode && code <= kLastBlendCode; }
}  // namespace

int beginQuads() {
  ScreenState& s = screenState();
  if (!s.open) return 0;
  // Whatever a scene left unended is drawn before the next one begins.
  flushDraws();
  if (faultFires(Fault::BeginScene)) {
    // No scene: whatever is drawn before the next endQuads is lost.
    s.sceneOpen = false;
    return 0;
  }
  s.deviceReady = true;
  // Beginning again inside a scene just keeps that scene.
  s.sceneOpen = true;
  s.srcBlend = kBlendSrcAlpha;
  s.dstBlend = kBlendInvSrcAlpha;
  return 1;
}

void endQuads() {
  flushDraws();
  screenState().sceneOpen = false;
}

void setQuadBlending(int srcCode, int dstCode) {
  ScreenState& s = screenState();
  if (!s.deviceReady) return;
  // A code the device does not know leaves that factor as it was.
  if (validBlendCode(srcCode)) s.srcBlend = srcCode;
  if (validBlendCode(dstCode)) s.dstBlend = dstCode;
}

Quad createQuad(Sprite sprite) {
  const SpriteObject* so = spriteTable().get(sprite);
  if (!so || !so->textureCapable) return 0;
  if (faultFires(Fault::CreateQuad)) return 0;
  auto quad = std::make_unique<QuadObject>();
  quad->sprite = sprite;
  quad->width = so->width;
  quad->height = so->height;
  return quadTable().add(std::move(quad));
}

void freeQuad(Quad quad) { quadTable().remove(quad); }

bool isQuad(Handle handle) { return quadTable().get(handle) != nullptr; }

void zoomQuad(Quad quad, int width, int height) {
  QuadObject* q = quadTable().get(quad);
  if (!q) return;
  // Kept as given; a size <= 0 on either axis makes the quad draw nothing.
  q->width = width;
  q->height = height;
}

void drawQuad(Quad quad, int x, int y, int alpha) {
  ScreenState& s = screenState();
  if (!s.open || !s.sceneOpen) return;
  const QuadObject* q = quadTable().get(quad);
  if (!q) return;
  SpriteObject* sprite = spriteTable().get(q->sprite);
  if (!sprite) return;  // the sprite was freed under the quad
  if (q->width <= 0 || q->height <= 0) return;
  PendingDraw d;
  d.sprite = sprite;
  d.width = q->width;
  d.height = q->height;
  d.x = x;
  d.y = y;
  // The vertex alpha is one byte; values outside are clamped to it.
  d.alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  d.srcBlend = s.srcBlend;
  d.dstBlend = s.dstBlend;
  d.key = colourToPixel(sprite->colourKey);
  // The device draws into the back buffer even while the effects buffer is
  // the 2D target.
  try {
    s.pending.push_back(d);
  } catch (const std::bad_alloc&) {
    // No room to wait: draw what waits, then this one, straight away.
    flushDraws();
    rasteriseQuad(spriteData(*sprite), sprite->width, sprite->height, d.key, d.width, d.height, x, y, d.alpha,
                  d.srcBlend, d.dstBlend, s.back.data(), s.width, s.height);
    markTargetsChanged();
  }
}

void freeAllQuads() { quadTable().clear(); }

int liveQuadCount() { return quadTable().live(); }

bool quadInfo(Quad quad, int* width, int* height, Sprite* sprite) {
  const QuadObject* q = quadTable().get(quad);
  if (!q) return false;
  if (width) *width = q->width;
  if (height) *height = q->height;
  if (sprite) *sprite = q->sprite;
  return true;
}
