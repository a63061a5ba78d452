// Memory for the large pixel buffers: zeroed, starting on a cache line
// (pixel_memory.cpp), taken straight from the operating system where it
// hands out buffers of that size itself (pixel_memory_posix.cpp,
// pixel_memory_win32.cpp). Not part of the seam.
#pragma once
#include <cstddef>

// Zeroed memory that starts on a cache line; throws std::bad_alloc like
// operator new.
void* allocateZeroedPixels(std::size_t bytes);
void freeZeroedPixels(void* p, std::size_t bytes);

// Zeroed memory starting on a cache line when the system hands out buffers
// of this size itself; nullptr when it does not (the caller then uses
// ordinary memory). Throws std::bad_alloc when it should but cannot.
void* allocateSystemPixels(std::size_t bytes);
// True when the buffer of this size came from allocateSystemPixels (and is
// now given back); the decision depends on the size alone.
bool freeSystemPixels(void* p, std::size_t bytes);
