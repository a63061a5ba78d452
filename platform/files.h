// Files and text. Paths are 8-bit texts with the native separator.
#pragma once
#include <cstdint>
#include <string>
#include "platform/types.h"

constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// The current directory, always ending with the separator; empty when unreadable.
std::string currentDirectory();

FileHandle openFileForReading(const std::string& name);
// Opens read/write at offset 0, creating an empty file if needed; never truncates.
FileHandle openOrCreateFile(const std::string& name);
// Writes the text then CR LF at the current position; may buffer until closeFile.
int writeLine(FileHandle file, const std::string& text);
// Up to CR, LF, CR LF or NUL (consumed, not returned), or the end of the file.
std::string readLine(FileHandle file);
void closeFile(FileHandle file);
void closeAllFiles();

// Replaces the whole file with the bytes: a temporary file in the same
// folder, flushed, then renamed over the name. False, with nothing changed,
// when an existing file cannot be opened for writing or any step fails.
bool replaceFileWhole(const std::string& name, const std::string& bytes);

std::string intToText(std::int32_t value);
std::int32_t textToInt(const std::string& text);
