// State the drawing core shares between its own files: the screen with its
// buffers, and the sprite and quad tables. Not part of the seam; nothing
// outside platform/core includes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>
#include "platform/core/handles.h"
#include "platform/types.h"

// Zeroed memory that starts on a cache line, for large pixel buffers
// (pixel_memory.cpp); throws std::bad_alloc like operator new.
void* allocateZeroedPixels(std::size_t bytes);
void freeZeroedPixels(void* p, std::size_t bytes);

// The allocator of the large pixel buffers. A buffer whose width is a
// multiple of 16 pixels has every row on whole cache lines, so 16-pixel
// stores never straddle two. New memory is zero already, so sizing a fresh
// buffer writes nothing (see allocatePixels).
template <typename T>
struct ZeroedLines {
  using value_type = T;
  ZeroedLines() = default;
  template <typename U>
  ZeroedLines(const ZeroedLines<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocateZeroedPixels(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) { freeZeroedPixels(p, n * sizeof(T)); }
  // Made without a value: left as the zero the memory holds.
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedLines<U>&) const {
    return true;
  }
};
using PixelBuffer = std::vector<Pixel, ZeroedLines<Pixel>>;

// A copy of some whole rows of a drawing target, shared by the column
// sprites grabbed from them while the target stayed unchanged. Kept as two
// planes, the even columns and the odd ones: a half-frame draws the strips
// of one parity, so it reads one plane, half the memory.
struct Snapshot {
  int width = 0;
  int height = 0;
  int evenWidth = 0;  // (width + 1) / 2, the row stride of `even`
  int oddWidth = 0;   // width / 2, the row stride of `odd`
  PixelBuffer even, odd;
  Pixel at(int x, int y) const {
    return x & 1 ? odd[static_cast<std::size_t>(y) * oddWidth + (x >> 1)]
                 : even[static_cast<std::size_t>(y) * evenWidth + (x >> 1)];
  }
};
// Splits a row of width pixels into its even and odd columns.
void splitColumns(const Pixel* row, int width, Pixel* even, Pixel* odd);

// Every sprite made gets the next number, never reused, so a cache can tell
// a sprite from a later one at the same address.
std::uint64_t nextSpriteSerial();

struct SpriteObject {
  std::uint64_t serial = nextSpriteSerial();
  int width = 0;
  int height = 0;
  // XRGB, row stride = width. Column grabs leave it empty until someone
  // asks for the pixels (spriteData): their content is the rectangle
  // (originX, originY, width, height) of `origin`, or black without one.
  std::vector<Pixel> pixels;
  bool textureCapable = false;
  Colour colourKey = kBlack;
  std::shared_ptr<const Snapshot> origin;
  int originX = 0;
  int originY = 0;
};

// The sprite's width * height pixels, made from its origin (or black) on
// first use; nullptr when that memory cannot be had.
const Pixel* spriteData(SpriteObject& sprite);
// Frees the memory kept from the last snapshot for the next one.
void dropSpareSnapshot();

struct QuadObject {
  Sprite sprite = 0;  // not owned: the sprite may be freed under the quad
  int width = 0;      // zoom size; <= 0 draws nothing
  int height = 0;
};

// A drawQuad waiting in the scene for the batched rasteriser, with
// everything that decides its pixels taken at the call. The sprite stays
// alive until then: freeing a sprite rasterises the waiting draws first.
struct PendingDraw {
  SpriteObject* sprite = nullptr;
  int width = 0, height = 0;  // the quad's zoom at the call
  int x = 0, y = 0;
  int alpha = 255;            // clamped to 0..255
  int srcBlend = 5, dstBlend = 6;
  Pixel key = 0;              // the sprite's colour key at the call, as a pixel
};

struct ScreenState {
  bool open = false;
  int width = 0;
  int height = 0;
  PixelBuffer back;

  // The effects buffer is kept between uses while its size stays. While
  // fxSolid it holds fxColour everywhere, whatever its memory holds: a clear
  // of it is only noted, and written out only when something reads it.
  PixelBuffer fx;
  int fxWidth = 0;
  int fxHeight = 0;
  bool fxIsTarget = false;
  bool fxSolid = false;
  Pixel fxColour = 0;

  // The "device" exists from the first beginQuads of a screen on.
  bool deviceReady = false;
  bool sceneOpen = false;
  int srcBlend = 5;
  int dstBlend = 6;

  // Quads drawn into the back buffer but not yet rasterised, and a clear
  // of the back buffer that comes before them, not yet done either.
  std::vector<PendingDraw> pending;
  bool clearPending = false;
  Pixel clearColour = 0;
};

ScreenState& screenState();
HandleTable<SpriteObject>& spriteTable();
HandleTable<QuadObject>& quadTable();

// The current 2D drawing target (back buffer or effects buffer), its
// waiting clear and draws done; nullptr with no screen.
Pixel* drawingTarget(int* width, int* height);

// Largest side of a screen buffer.
constexpr int kMaxScreenSide = 16384;

// Sizes the vector to count pixels of value fill; false when the memory
// cannot be had (the vector is then left empty).
template <typename Pixels>
bool allocatePixels(Pixels& pixels, std::size_t count, Pixel fill = 0) {
  try {
    pixels.assign(count, fill);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  pixels.clear();
  pixels.shrink_to_fit();
  return false;
}
// A black buffer in fresh memory, which is zero already: nothing is written,
// so its pages are only touched when drawn on.
inline bool allocatePixels(PixelBuffer& pixels, std::size_t count) {
  try {
    PixelBuffer fresh;
    fresh.resize(count);
    pixels.swap(fresh);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  PixelBuffer().swap(pixels);
  return false;
}

// Draws sw x sh texels stretched to w x h with their top-left corner at
// (x, y) into the target, clipped, keyed and blended with the given codes.
// One quad at a time, row by row: the yardstick of the batched rasteriser.
void rasteriseQuad(const Pixel* texels, int sw, int sh, Pixel key, int w, int h, int x, int y, int alpha,
                   int srcCode, int dstCode, Pixel* target, int targetWidth, int targetHeight);

// Draws the draws into the target as if one after the other with
// rasteriseQuad, visiting the pixels in whatever order is fastest; with
// clearFirst, as if the target were filled with that pixel before them.
void rasteriseDraws(const PendingDraw* draws, std::size_t count, Pixel* target, int targetWidth,
                    int targetHeight, const Pixel* clearFirst = nullptr);
// Forgets the samples the batched rasteriser keeps of a sprite (0: of all).
void forgetResampledSprite(std::uint64_t serial);
// Which kernels rasteriseDraws uses: the widest the processor has, or the
// plain ones (so tests can hold both against rasteriseQuad).
enum class KernelChoice { Widest, Plain };
void chooseDrawKernels(KernelChoice choice);
bool wideKernelsAvailable();

// The waiting clear and draws of the scene: rasterised into the back buffer
// now, or dropped when whatever comes next covers the whole back buffer.
void flushDraws();
void dropDraws();
// Every change to the back buffer or the effects buffer is counted, so a
// snapshot knows when it still matches its target.
void markTargetsChanged();
std::uint64_t targetGeneration();
