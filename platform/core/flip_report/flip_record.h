// The flip recorder's side inside the core: flipScreen marks each flip,
// and the process's CPU time for the report's CPU share. Both do nothing
// measurable while no report is recorded.
#pragma once

// Around the window system's present: the hand-over and the return.
void flipHandedOver();
void flipReturned();

// User plus system time of the process so far, in seconds; -1 unknown.
double processCpuSeconds();
// Real time in seconds from a fixed start (not the injectable clock, which
// a scripted run drives at its own pace).
double realSeconds();
