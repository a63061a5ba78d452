// The large pixel buffers of the drawing core (back buffer, effects buffer,
// snapshots, kept samples): zeroed memory from pixel_memory.cpp in vectors,
// and sizing them without exceptions. Not part of the seam.
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>
#include "platform/core/pixel_memory.h"
#include "platform/types.h"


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
using PixelBuffer = std::vector<s3d::Pixel, ZeroedLines<s3d::Pixel>>;

// Sizes the vector to count pixels of value fill; false when the memory
// cannot be had (the vector is then left empty).
template <typename Pixels>
bool allocatePixels(Pixels& pixels, std::size_t count, s3d::Pixel fill = 0) {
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
