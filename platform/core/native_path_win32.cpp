#include "platform/core/native_path.h"

#include <stdio.h>

#include "platform/core/utf8_win32.h"

// A narrow string would be read in the process code page, one character
// per byte where that is not UTF-8; the wide form is read as it is.
std::filesystem::path nativePath(const std::string& path) { return std::filesystem::path(widen(path)); }

std::FILE* openNativeFile(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  return _wfopen(widen(path).c_str(), widen(mode).c_str());
}
