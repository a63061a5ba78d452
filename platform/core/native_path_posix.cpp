#include "platform/core/native_path.h"

// File names are bytes here; the path keeps them unchanged.
std::filesystem::path nativePath(const std::string& path) { return std::filesystem::path(path); }

std::FILE* openNativeFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
