// A path of the program (UTF-8 text) as the system's file functions take
// it: the bytes as they are on POSIX, UTF-16 on Windows. Realised once per
// system: native_path_posix.cpp, native_path_win32.cpp.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

std::filesystem::path nativePath(const std::string& path);
// std::fopen of the path; nullptr when it cannot be opened.
std::FILE* openNativeFile(const std::string& path, const char* mode);
