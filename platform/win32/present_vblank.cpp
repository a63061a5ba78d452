// DwmFlush comes last: it returns at once when the compositor has nothing
// pending, so pacing on it drifts against the display.
#include "platform/win32/present_vblank.h"

#include "platform/win32/present_calls.h"

VblankWait waitForVerticalBlank(VblankWaits& waits, HWND hwnd) {
  const PresentCalls& calls = presentCalls();
  for (int i = 0; i < 3; ++i) {
    if (waits.failed[i]) continue;
    const auto wait = static_cast<VblankWait>(i);
    const bool waited = wait == VblankWait::Kernel   ? calls.kernelWait(hwnd)
                        : wait == VblankWait::Output ? calls.outputWait(hwnd)
                                                     : calls.compositorWait();
    if (waited) return wait;
    waits.failed[i] = true;
  }
  return VblankWait::None;
}

const char* vblankWaitName(VblankWait wait) {
  switch (wait) {
    case VblankWait::Kernel:
      return "D3DKMTWaitForVerticalBlankEvent";
    case VblankWait::Output:
      return "IDXGIOutput::WaitForVBlank";
    case VblankWait::Compositor:
      return "DwmFlush";
    default:
      return "none";
  }
}
