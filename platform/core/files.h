// The core's side of the file layer: what the portable part (files.cpp)
// needs from the operating system, realised once per system in
// files_posix.cpp and files_win32.cpp, and the temporary-file names they
// share. Not part of the seam (that is platform/files.h). The seam
// operations that are mostly system calls (currentDirectory,
// replaceFileWhole) live whole in the per-system files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace systemfiles {

// The system's own file: a descriptor or a handle, widened; kNoFile for none.
using NativeFile = std::intptr_t;
constexpr NativeFile kNoFile = -1;

enum class Access {
  Read,             // read only; the file must exist
  ReadWriteCreate,  // read and write, made empty when missing, never truncated
};

// Opens a regular file only: a folder, a device or a pipe gives kNoFile, and
// opening one never hangs. The file is not inherited by child processes.
NativeFile openRegular(const std::string& name, Access access);
// Up to `size` bytes at `offset`: the count read, 0 at the end, -1 on error.
std::int64_t readAt(NativeFile file, char* buffer, std::size_t size, std::int64_t offset);
// All the bytes at `offset`; false when any could not be written.
bool writeAllAt(NativeFile file, const char* data, std::size_t size, std::int64_t offset);
void closeNative(NativeFile file);

// A save writes NAME.tmp-PID-COUNT beside NAME, then renames it over NAME.
std::string temporaryName(const std::string& name, unsigned long pid, unsigned count);
// The PID of a folder entry that is such a temporary file of the file whose
// last name part is `lastPart` (PID 1..maxPid, COUNT within 32 bits, both
// digits only); 0 for any other entry. Whether that process is gone, and
// the listing and removal, are the system's.
unsigned long temporaryOwner(const char* entry, const std::string& lastPart, unsigned long maxPid);

}  // namespace systemfiles
