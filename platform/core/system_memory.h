// Large pixel buffers straight from the operating system, realised once per
// system (pixel_memory_posix.cpp, pixel_memory_win32.cpp). Not part of the
// seam; pixel_memory.cpp falls back to ordinary memory.
#pragma once
#include <cstddef>

// Zeroed memory starting on a cache line when the system hands out buffers
// of this size itself; nullptr when it does not (the caller then uses
// ordinary memory). Throws std::bad_alloc when it should but cannot.
void* allocateSystemPixels(std::size_t bytes);
// True when the buffer of this size came from allocateSystemPixels (and is
// now given back); the decision depends on the size alone.
bool freeSystemPixels(void* p, std::size_t bytes);
