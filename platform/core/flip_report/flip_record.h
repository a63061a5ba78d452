// The flip recorder's side inside the core: flipScreen marks each flip,
// and the process's CPU time for the report's CPU share. Both do nothing
// measurable while no report is recorded.
#pragma once

// Around the window system's present: the hand-over and the return.
void flipHandedOver();
void flipReturned();

