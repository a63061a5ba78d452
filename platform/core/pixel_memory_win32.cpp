// Large pixel buffers on Windows: taken straight from the system with
// VirtualAlloc, which hands out whole pages, zeroed, on a 64 KiB boundary,
// so black pages are never written until drawn on. Under AddressSanitizer
// nothing comes from here, so reads and writes past a buffer are caught.
#include <new>
#include "platform/core/sanitizers.h"
#include "platform/core/pixel_memory.h"

#if !defined(S3D_UNDER_ASAN)
#include <windows.h>

namespace {

// Below this a buffer is not worth a mapping of its own.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

}  // namespace

void* allocateSystemPixels(std::size_t bytes) {
  if (bytes < kMappedFrom) return nullptr;
  void* p = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!p) throw std::bad_alloc();
  return p;  // fresh committed pages read as zero
}

bool freeSystemPixels(void* p, std::size_t bytes) {
  if (bytes < kMappedFrom) return false;
  VirtualFree(p, 0, MEM_RELEASE);
  return true;
}

#else

void* allocateSystemPixels(std::size_t) { return nullptr; }
bool freeSystemPixels(void*, std::size_t) { return false; }

#endif
