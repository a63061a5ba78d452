// The system's tick clock, the one the core uses unless a test sets its own
// (system_clock_posix.cpp, system_clock_win32.cpp).
#pragma once
#include "platform/timing.h"

s3d::Clock systemClock();
