// The Win32 window system's dialogs: what of them can be told apart from
// the system.
#pragma once
#include <string>

// The file the open dialog starts at: `file` as a full path, relative ones
// below `currentDir`, with one separator between parts and "." and ".."
// resolved; empty for an empty file.
std::string win32DialogStartFile(const std::string& file, const std::string& currentDir);
