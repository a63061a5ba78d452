// The wait for the vertical blank where the system does not wait inside
// the present (GDI; any flip not shown): the kernel's wait on the window's
// monitor first, then the DXGI output's, then the compositor's next frame.
#pragma once
#include "platform/win32/win32_windows.h"

enum class VblankWait { Kernel, Output, Compositor, None };

// The waits that failed on this window; a failed one is not tried again.
struct VblankWaits {
  bool failed[3] = {false, false, false};
};

// Waits with the first wait that has not failed; one that fails now is
// marked and the next is tried. Gives the wait that was made (None: all
// failed, no wait).
VblankWait waitForVerticalBlank(VblankWaits& waits, HWND hwnd);
// The system call's name, for the flip report's timing source.
const char* vblankWaitName(VblankWait wait);
