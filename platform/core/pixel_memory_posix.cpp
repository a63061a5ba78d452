// Large pixel buffers on POSIX systems. On Linux they are taken straight
// from the system in 2 MiB-aligned blocks marked for huge pages, so a
// 1280 x 1024 buffer costs three page faults instead of 1280, and black
// pages are never written until drawn on. It cannot make the system give
// huge pages; without them the buffers work the same, only slower to touch
// the first time. Elsewhere, and under AddressSanitizer (so reads and writes
// past a buffer are caught there too), nothing comes from here.
#include <cstdint>
#include <new>
#include "platform/core/sanitizers.h"
#include "platform/core/pixel_memory.h"

#if defined(__linux__) && !defined(S3D_UNDER_ASAN)
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a buffer is not worth a mapping of its own.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

std::size_t mappedLength(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocateSystemPixels(std::size_t bytes) {
  if (bytes < kMappedFrom) return nullptr;
  const std::size_t length = mappedLength(bytes);
  if (length < bytes) throw std::bad_alloc();
  // Map one huge page more than needed and cut it back to an aligned block.
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);  // fresh anonymous pages read as zero
}

bool freeSystemPixels(void* p, std::size_t bytes) {
  if (bytes < kMappedFrom) return false;
  munmap(p, mappedLength(bytes));
  return true;
}

#else

void* allocateSystemPixels(std::size_t) { return nullptr; }
bool freeSystemPixels(void*, std::size_t) { return false; }

#endif
