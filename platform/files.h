// Files and text. Paths are 8-bit texts with the native separator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/types.h"

namespace s3d {
// The separator of the system built for: '/', or '\\' on Windows (defined
// beside the core's system calls, files_posix.cpp and files_win32.cpp).
extern const char kPathSeparator;
}  // namespace s3d

// The current directory, always ending with the separator; empty when unreadable.
std::string currentDirectory();
// The folder the installed program keeps its data in (the package's data
// folder on Linux, the program's own folder on Windows; for the build
// tree's programs, their own folder, where TESTGFX links to the source
// tree's), ending with the separator; empty when none holds TESTGFX.
std::string installedDataFolder();
// True when the path names an existing folder.
bool folderExists(const std::string& path);

s3d::FileHandle openFileForReading(const std::string& name);
// Opens read/write at offset 0, creating an empty file if needed; never truncates.
s3d::FileHandle openOrCreateFile(const std::string& name);
// Writes the text then CR LF at the current position; may buffer until closeFile.
int writeLine(s3d::FileHandle file, const std::string& text);
// Up to CR, LF, CR LF or NUL (consumed, not returned), or the end of the file.
// No limit on the length; a line too long for memory gives empty text.
std::string readLine(s3d::FileHandle file);
// The same into `line`, but false (with `line` empty and the position
// somewhere inside that line) when the line is longer than maxLength bytes
// or cannot be held in memory.
bool readLineWithin(s3d::FileHandle file, std::size_t maxLength, std::string& line);
void closeFile(s3d::FileHandle file);
void closeAllFiles();

// Replaces the whole file with the bytes: a temporary file in the same
// folder, flushed, then renamed over the name, so the file is always either
// the old or the new one. A symbolic link is followed and its target
// replaced; the link stays. An existing file keeps its permission bits, and
// its owner where the process may give it. When no file can be made in the
// folder, an existing writable file is written in place instead (written,
// cut to the new length, flushed). False, with nothing changed, when an
// existing file cannot be opened for writing, is no regular file, or the
// first step fails.
bool replaceFileWhole(const std::string& name, const std::string& bytes);
// Why the last replaceFileWhole that failed did, in the system's words
// ("Permission denied", "No space left on device"), or "it is a folder";
// empty before any failure.
std::string lastReplaceFailure();

std::string intToText(std::int32_t value);
std::int32_t textToInt(const std::string& text);
