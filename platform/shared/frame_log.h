// S3D_FLIP_LOG=<file>: the raw account of the frames a desktop window system
// draws, kept for measuring from outside (the end-to-end tests, bench/).
// Each frame drawn to the window appends "<seconds> <path> <present|repaint>":
// seconds of the clock the flip report times flips with (platform/timing.h,
// the system's steady clock unless a test sets its own), to the microsecond;
// the path the frame went by (gl, raster, d3d11, gdi); present for a flip,
// repaint when the window system asked. The flip report (--flip-report) is
// where flips are timed and judged.
#pragma once
#include <cstdint>
#include <string>

// Appends the line for a frame drawn now, when S3D_FLIP_LOG names a file
// (read once, at the first call).
void logFrameDrawn(const char* path, bool present);

// The line for a frame drawn at `ticks` of a clock of `frequency` ticks a
// second, without its newline. No real clock runs outside 1 Hz..10^12 Hz or
// before 0: such a time is written as 0.
std::string frameLogLine(std::int64_t ticks, std::int64_t frequency, const char* path, bool present);
