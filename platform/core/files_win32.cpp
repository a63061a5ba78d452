// Files on Windows: Win32 file handles under the portable file layer
// (system_files.h), the current directory, and whole-file replacement.
// Reading shares the file with other readers and writers; a file open for
// writing shares only reading. Names are 8-bit texts in the process code
// page (UTF-8 with the program's manifest). A save killed midway leaves its
// temporary file until the next save in that folder.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/system_files.h"
#include "platform/files.h"

const char s3d::kPathSeparator = '\\';

namespace {

// One read or write call moves at most this much (DWORD counts).
constexpr std::size_t kChunk = std::size_t{1} << 30;

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return o;
}

bool writeAll(HANDLE h, const char* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    OVERLAPPED o = at(offset);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(size < kChunk ? size : kChunk);
    if (!WriteFile(h, data, want, &n, &o) || n == 0) return false;
    data += n;
    size -= n;
    offset += n;
  }
  return true;
}

// Opens a file on disk only: a folder, a device or a pipe gives no handle.
// The handle is not inherited by child processes (no security attributes).
HANDLE openDiskFile(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
  if (name.empty() || name.find('\0') != std::string::npos) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

HANDLE toHandle(systemfiles::NativeFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

namespace systemfiles {

NativeFile openRegular(const std::string& name, Access access) {
  const HANDLE h = access == Access::Read
                       ? openDiskFile(name, GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING)
                       : openDiskFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  return h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<NativeFile>(h);
}

std::int64_t readAt(NativeFile file, char* buffer, std::size_t size, std::int64_t offset) {
  OVERLAPPED o = at(offset);
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(size < kChunk ? size : kChunk);
  if (ReadFile(toHandle(file), buffer, want, &n, &o)) return n;
  // Reading at or past the end fails with ERROR_HANDLE_EOF: no bytes.
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

bool writeAllAt(NativeFile file, const char* data, std::size_t size, std::int64_t offset) {
  return writeAll(toHandle(file), data, size, offset);
}

void closeNative(NativeFile file) {
  if (file != kNoFile) CloseHandle(toHandle(file));
}

}  // namespace systemfiles

std::string currentDirectory() {
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::string();
  std::vector<char> buf(needed + 1);
  const DWORD got = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  if (got == 0 || got >= buf.size()) return std::string();
  std::string dir(buf.data(), got);
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

namespace {

// Where the name's last part starts: after the last separator or drive colon.
std::size_t lastPartAt(const std::string& name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? 0 : cut + 1;
}

// True only when the process is known to have ended; a process we may not
// look at is taken as alive.
bool processGone(DWORD pid) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
  CloseHandle(p);
  return ended;
}

// A save killed between making its temporary file and the rename leaves the
// file behind, and nothing else would ever remove it. Those of processes
// that are gone are removed here; a live process's file, and any name not
// of the form NAME.tmp-PID-COUNT, is left alone.
void removeStaleTemps(const std::string& name) {
  const std::string folder = name.substr(0, lastPartAt(name));
  const std::string lastPart = name.substr(lastPartAt(name));
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + lastPart + ".tmp-*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const char* n = entry.cFileName;
    const unsigned long pid = systemfiles::temporaryOwner(n, lastPart, ULONG_MAX);
    if (pid == 0 || pid == GetCurrentProcessId() || !processGone(pid)) continue;
    DeleteFileA((folder + n).c_str());
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

// Writes the bytes over an existing file in place: from offset 0, then cut
// to their length and flushed to disk. Not atomic: a crash midway can leave
// a torn file, so it serves only where no file can be made beside it.
bool rewriteInPlace(const std::string& name, const std::string& bytes) {
  const HANDLE h = openDiskFile(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  length.QuadPart = static_cast<LONGLONG>(bytes.size());
  bool ok = writeAll(h, bytes.data(), bytes.size(), 0);
  ok = ok && SetFilePointerEx(h, length, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  ok = ok && FlushFileBuffers(h);
  return CloseHandle(h) && ok;
}

}  // namespace

bool replaceFileWhole(const std::string& name, const std::string& bytes) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;

  const DWORD attributes = GetFileAttributesA(name.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    // Refuse up front what the user could not write in place either.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    const HANDLE probe = openDiskFile(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
  }

  static unsigned counter = 0;
  std::string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = systemfiles::temporaryName(name, GetCurrentProcessId(), counter++);
    h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      // No file can be made beside it (a folder without write access):
      // the existing file, which may be written, is written in place.
      return exists && GetLastError() == ERROR_ACCESS_DENIED && rewriteInPlace(name, bytes);
    }
  }
  if (h == INVALID_HANDLE_VALUE) return false;

  bool ok = writeAll(h, bytes.data(), bytes.size(), 0);
  ok = FlushFileBuffers(h) && ok;
  ok = CloseHandle(h) && ok;
  ok = ok && MoveFileExA(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileA(temp.c_str());
    return false;
  }
  removeStaleTemps(name);
  return true;
}
