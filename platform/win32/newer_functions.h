// The system functions newer than the oldest Windows the program runs on
// (Windows 10 version 1507). They are looked up at run time, so the loader
// never refuses the program for one that is missing; each entry is nullptr
// where the system lacks it, and every caller has a way without it. Tests
// replace entries to play an older or another system.
#pragma once
#include "platform/win32/win32_windows.h"

struct NewerFunctions {
  // Windows 10 1703.
  decltype(&::SetProcessDpiAwarenessContext) setProcessDpiAwarenessContext = nullptr;
  // Windows 10 1607.
  decltype(&::GetDpiForWindow) getDpiForWindow = nullptr;
  decltype(&::AdjustWindowRectExForDpi) adjustWindowRectExForDpi = nullptr;
};

// Looked up once, on first use.
NewerFunctions& newerFunctions();
