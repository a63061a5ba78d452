// Files on Windows: Win32 file handles under the portable file layer
// (core/files.h), the current directory, and whole-file replacement.
// Reading shares the file with other readers and writers; a file open for
// writing shares only reading. Names are UTF-8, handed to the system's wide
// functions (utf8_win32.h). A save killed midway leaves its temporary file
// until the next save in that folder. A save over a file another program
// holds open (an editor, the search indexer, a virus scanner, a sync
// client) waits a little for it, then writes in place where the holder lets
// it; so does a save over a file with more than one hard link, which a
// rename would split.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/utf8_win32.h"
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
  HANDLE h = CreateFileW(widen(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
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
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return std::string();
  std::vector<wchar_t> buf(needed + 1);
  const DWORD got = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  if (got == 0 || got >= buf.size()) return std::string();
  std::string dir = narrow(std::wstring(buf.data(), got));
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
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(widen(folder + lastPart + ".tmp-*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string n = narrow(entry.cFileName);
    const unsigned long pid = systemfiles::temporaryOwner(n.c_str(), lastPart, ULONG_MAX);
    if (pid == 0 || pid == GetCurrentProcessId() || !processGone(pid)) continue;
    DeleteFileW(widen(folder + n).c_str());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// What another program holding the file gives: it may let go soon.
bool heldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Waits between tries while another program holds the file: 10 + 20 + 40
// + 80 + 160 ms at most, so a save gives up on waiting well within a second.
constexpr int kHeldTries = 6;
void waitBeforeTry(int attempt) { Sleep(10u << attempt); }

// Opens an existing file, trying again for a while when another program
// holds it.
HANDLE openExisting(const std::string& name, DWORD access, DWORD share) {
  for (int attempt = 0;; ++attempt) {
    const HANDLE h = openDiskFile(name, access, share, OPEN_EXISTING);
    if (h != INVALID_HANDLE_VALUE || attempt + 1 == kHeldTries || !heldByAnother(GetLastError())) return h;
    waitBeforeTry(attempt);
  }
}

// Writes the bytes over an existing file in place: from offset 0, then cut
// to their length and flushed to disk. Not atomic: a crash midway can leave
// a torn file, so it serves only where no file can be made beside it or
// renamed over it. Its attributes, links and owner stay as they are.
bool rewriteInPlace(const std::string& name, const std::string& bytes) {
  const HANDLE h = openExisting(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  length.QuadPart = static_cast<LONGLONG>(bytes.size());
  bool ok = writeAll(h, bytes.data(), bytes.size(), 0);
  ok = ok && SetFilePointerEx(h, length, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  ok = ok && FlushFileBuffers(h);
  return CloseHandle(h) && ok;
}

// Renames the temporary file over the file, trying again for a while when
// another program holds the file; false with the last error kept.
bool renameOver(const std::wstring& temp, const std::wstring& name) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (attempt + 1 == kHeldTries || !heldByAnother(error)) return false;
    waitBeforeTry(attempt);
    SetLastError(error);
  }
}

// The attributes a replaced file keeps (a hidden sys.ini stays hidden).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::string lastReplaceFailureText;

// The system's words for an error code, without the line end it adds.
std::string systemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
    words.pop_back();
  return words.empty() ? "error " + std::to_string(error) : narrow(words);
}

bool replaceWhole(const std::string& name, const std::string& bytes);

}  // namespace

// Each failure below leaves the system's reason as the last error; a
// folder and a read-only file get plainer words.
bool replaceFileWhole(const std::string& name, const std::string& bytes) {
  SetLastError(ERROR_SUCCESS);
  if (replaceWhole(name, bytes)) return true;
  const DWORD error = GetLastError();
  lastReplaceFailureText = error == ERROR_DIRECTORY ? "it is a folder"
                           : error == ERROR_FILE_READ_ONLY ? "the file is read-only"
                           : error != ERROR_SUCCESS ? systemMessage(error)
                                                    : "it could not be written";
  return false;
}

std::string lastReplaceFailure() { return lastReplaceFailureText; }

namespace {
bool replaceWhole(const std::string& name, const std::string& bytes) {
  if (name.empty() || name.find('\0') != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const std::wstring wideName = widen(name);
  if (wideName.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }

  const DWORD attributes = GetFileAttributesW(wideName.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    // Refuse up front what the user could not write in place either.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      SetLastError(attributes & FILE_ATTRIBUTE_DIRECTORY ? ERROR_DIRECTORY : ERROR_FILE_READ_ONLY);
      return false;
    }
    const HANDLE probe =
        openExisting(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (probe == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool linked = GetFileInformationByHandle(probe, &info) && info.nNumberOfLinks > 1;
    CloseHandle(probe);
    // A rename would give this name a file of its own, leaving the other
    // links with the old bytes.
    if (linked) return rewriteInPlace(name, bytes);
  }
  const DWORD kept = exists ? attributes & kKeptAttributes : 0;

  static unsigned counter = 0;
  std::string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = systemfiles::temporaryName(name, GetCurrentProcessId(), counter++);
    h = CreateFileW(widen(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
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
  const std::wstring wideTemp = widen(temp);
  if (ok && !renameOver(wideTemp, wideName)) {
    // Still held after the wait, by a program that does not let the file
    // be replaced: where it lets it be written, the save is not lost.
    ok = exists && heldByAnother(GetLastError()) && rewriteInPlace(name, bytes);
  }
  const DWORD error = GetLastError();
  if (GetFileAttributesW(wideTemp.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileW(wideTemp.c_str());
  if (!ok) {
    SetLastError(error);
    return false;
  }
  removeStaleTemps(name);
  return true;
}
}  // namespace
