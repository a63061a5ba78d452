// The processor time the program takes, against real time: what the flip
// report says the program cost while it ran.
#pragma once

// User plus system time of the process so far, in seconds; -1 unknown
// (cpu_time_posix.cpp, cpu_time_win32.cpp).
double processCpuSeconds();
// Real time in seconds from a fixed start (not the injectable clock, which
// a scripted run drives at its own pace).
double realSeconds();
