// Sprites: pictures in the screen's pixel format (XRGB), loaded from files
// through the decoders or grabbed from the current 2D drawing target. Every
// sprite is opaque; the only transparency is the colour key. It cannot keep
// an alpha channel, and sprites are not drawn on their own, only through quads.
// Column grabs (one pixel wide) share one snapshot of the target instead of
// each copying its column, and keep no pixels of their own until asked.
#include <algorithm>
#include <new>
#include "platform/clip.h"
#include "platform/core/raster/resample_cache.h"
#include "platform/core/scene_state.h"
#include "platform/core/sprite_objects.h"
#include "platform/core/decode/decode_jpeg.h"
#include "platform/core/decode/decode_png.h"
#include "platform/core/decode/decode_tiff.h"
#include "platform/core/decode/picture_file.h"
#include "platform/diagnostics.h"
#include "platform/faults.h"
#include "platform/sprites.h"

using namespace s3d;

namespace {

std::vector<DecodeFn>& decoders() {
  static std::vector<DecodeFn> list;
  return list;
}

void enableDecoder(DecodeFn fn) {
  std::vector<DecodeFn>& list = decoders();
  if (std::find(list.begin(), list.end(), fn) == list.end()) list.push_back(fn);
}

bool textureCapableMode(int mode) { return (mode & 4) != 0; }

std::string& lastRefusal() {
  static std::string why;
  return why;
}

Sprite refuse(const std::string& why) {
  lastRefusal() = why;
  return 0;
}

Sprite addSprite(int width, int height, std::vector<Pixel>&& pixels, int mode,
                 std::shared_ptr<const Snapshot> origin = nullptr, int originX = 0, int originY = 0) {
  SpriteObject* raw = new (std::nothrow) SpriteObject;
  if (!raw) return 0;
  std::unique_ptr<SpriteObject> sprite(raw);
  sprite->width = width;
  sprite->height = height;
  sprite->pixels = std::move(pixels);
  sprite->textureCapable = textureCapableMode(mode);
  sprite->colourKey = kBlack;
  sprite->origin = std::move(origin);
  sprite->originX = originX;
  sprite->originY = originY;
  try {
    return spriteTable().add(std::move(sprite));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

void initSpriteSystem() {
  // Nothing to prepare: the tables are made on first use and the buffers
  // belong to the screen.
}

void enableJpegDecoder() { enableDecoder(&decodeJpeg); }
void enableTiffDecoder() { enableDecoder(&decodeTiff); }
void enablePngDecoder() { enableDecoder(&decodePng); }
void resetDecoders() { decoders().clear(); }

Sprite loadSprite(const std::string& path, int mode) {
  lastRefusal().clear();
  Image image;
  std::string why;
  if (loadPicture(path, decoders(), image, why) != PictureLoad::Loaded) return refuse(why);
  const Sprite sprite = addSprite(image.width, image.height, std::move(image.pixels), mode);
  return sprite != 0 ? sprite : refuse("out of memory for the sprite");
}

std::string lastLoadRefusal() { return lastRefusal(); }

Sprite grabSprite(int x, int y, int width, int height, int mode) {
  if (width <= 0 || height <= 0 ||
      !pictureSizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
    return 0;
  if (faultFires(Fault::GrabSprite)) return 0;

  // The part of the rectangle that lies inside the target is copied; the
  // rest of the sprite is black. A picture taller or wider than the back
  // buffer thus keeps what the back buffer shows of it.
  int tw = 0, th = 0;
  const Pixel* target = drawingTarget(&tw, &th);
  if (!target) tw = th = 0;
  const s3d::ClipRect inside = s3d::clipToArea(x, y, width, height, tw, th);
  const bool overlaps = !inside.empty();
  if (width == 1) {
    // A column: read column by column, copying would visit one row per
    // pixel. Its pixels stay in a snapshot of the target until asked for;
    // wholly outside the target it stays black, with no pixels at all.
    if (!overlaps) return addSprite(width, height, {}, mode);
    std::shared_ptr<const Snapshot> snapshot = snapshotOf(target, tw, th, y, height);
    if (snapshot) return addSprite(width, height, {}, mode, std::move(snapshot), x, 0);
    // No room for a snapshot: copy the column itself.
  }

  std::vector<Pixel> pixels;
  if (!allocatePixels(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height)))
    return 0;
  if (overlaps) {
    for (std::int64_t row = inside.y0; row < inside.y1; ++row) {
      const Pixel* src = target + static_cast<std::size_t>(row) * tw;
      std::copy(src + inside.x0, src + inside.x1,
                pixels.begin() + static_cast<std::ptrdiff_t>((row - y) * width + (inside.x0 - x)));
    }
  }
  return addSprite(width, height, std::move(pixels), mode);
}

void freeSprite(Sprite sprite) {
  const SpriteObject* s = spriteTable().get(sprite);
  if (!s) return;
  // Draws still waiting may use it.
  if (!screenState().pending.empty()) flushDraws();
  forgetResampledSprite(s->serial);
  spriteTable().remove(sprite);
}

bool isSprite(Handle handle) { return spriteTable().get(handle) != nullptr; }

int spriteWidth(Sprite sprite) {
  const SpriteObject* s = spriteTable().get(sprite);
  return s ? s->width : 0;
}

int spriteHeight(Sprite sprite) {
  const SpriteObject* s = spriteTable().get(sprite);
  return s ? s->height : 0;
}

void setSpriteColourKey(Sprite sprite, Colour colour) {
  SpriteObject* s = spriteTable().get(sprite);
  if (s) s->colourKey = colour & 0xFFFFFFu;
}

int liveSpriteCount() { return spriteTable().live(); }

const Pixel* spritePixels(Sprite sprite, int* width, int* height) {
  SpriteObject* s = spriteTable().get(sprite);
  if (width) *width = s ? s->width : 0;
  if (height) *height = s ? s->height : 0;
  return s ? spriteData(*s) : nullptr;
}

Colour spriteColourKey(Sprite sprite) {
  const SpriteObject* s = spriteTable().get(sprite);
  return s ? s->colourKey : kBlack;
}
