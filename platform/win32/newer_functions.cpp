// Looks the newer system functions up in user32.dll, which every GUI
// program has loaded, so nothing is loaded here and nothing unloaded.
#include "platform/win32/newer_functions.h"

namespace {
template <typename F>
void lookUp(HMODULE dll, const char* name, F& into) {
  into = dll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
}
}  // namespace

NewerFunctions& newerFunctions() {
  static NewerFunctions functions = [] {
    NewerFunctions f;
    const HMODULE user32 = GetModuleHandleA("user32.dll");
    lookUp(user32, "SetProcessDpiAwarenessContext", f.setProcessDpiAwarenessContext);
    lookUp(user32, "GetDpiForWindow", f.getDpiForWindow);
    lookUp(user32, "AdjustWindowRectExForDpi", f.adjustWindowRectExForDpi);
    return f;
  }();
  return functions;
}
