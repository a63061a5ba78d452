// Plain types and constants shared by every platform facility. No toolkit or
// OS type appears here, so the layers above compile the same against any
// realisation. They live in namespace s3d so that no system header (which
// may define a type Window, or macros such as RGB and OPAQUE) can meet them.
#pragma once
#include <cstdint>

namespace s3d {

// Every object the platform creates is named by a 32-bit handle; 0 is "none".
using Handle = std::uint32_t;
using Sprite = Handle;
using Quad = Handle;
using WindowId = Handle;
using FileHandle = Handle;

// Opaque token standing for the toolkit's own window (what menus and the
// screen attach to). Never dereferenced above the platform layer.
using NativeWindow = std::uintptr_t;

// Colours are packed as r + 256*g + 65536*b.
using Colour = std::uint32_t;
constexpr Colour rgbColour(int r, int g, int b) {
  return static_cast<Colour>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}
constexpr Colour kBlack = rgbColour(0, 0, 0);
constexpr Colour kMagenta = rgbColour(255, 0, 255);

// Pixels of the back buffer and of sprites: 32-bit XRGB (0x00RRGGBB).
using Pixel = std::uint32_t;
constexpr Pixel colourToPixel(Colour c) {
  return ((c & 255u) << 16) | (c & 0xFF00u) | ((c >> 16) & 255u);
}
constexpr Colour pixelToColour(Pixel p) {
  return ((p >> 16) & 255u) | (p & 0xFF00u) | ((p & 255u) << 16);
}

// The largest side of any picture, sprite, screen or window, in pixels.
constexpr int kMaxPictureSide = 16384;

}  // namespace s3d
