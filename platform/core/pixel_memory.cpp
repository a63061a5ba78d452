// Memory for the large pixel buffers (the back buffer, the effects buffer,
// snapshots): zeroed and starting on a cache line. The system may hand out
// large buffers itself (pixel_memory_posix.cpp: huge pages, zero already);
// otherwise, for small buffers and under AddressSanitizer it is ordinary
// aligned memory cleared by hand.
#include <cstring>
#include <new>
#include "platform/core/raster/pixel_buffers.h"
#include "platform/core/pixel_memory.h"

namespace {
constexpr std::size_t kLine = 64;
}  // namespace

void* allocateZeroedPixels(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (void* p = allocateSystemPixels(bytes)) return p;
  void* p = ::operator new(bytes, std::align_val_t{kLine});
  std::memset(p, 0, bytes);
  return p;
}

void freeZeroedPixels(void* p, std::size_t bytes) {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (freeSystemPixels(p, bytes)) return;
  ::operator delete(p, std::align_val_t{kLine});
}
