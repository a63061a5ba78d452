// Plain types shared by every platform facility. No toolkit or OS type appears
// here, so the layers above compile the same against any realisation.
#pragma once
#include <cstdint>

// Every object the platform creates is named by a 32-bit handle; 0 is "none".
using Handle = std::uint32_t;
using Sprite = Handle;
using Quad = Handle;
using Window = Handle;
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
