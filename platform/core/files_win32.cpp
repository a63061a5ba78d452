// Files on Windows: the current directory, line-wise reading and writing
// through our own small buffered file on top of Win32 file handles, and
// whole-file replacement. Reading shares the file with other readers and
// writers; a file open for writing shares only reading. Names are 8-bit
// texts in the process code page (UTF-8 with the program's manifest).
// A save killed midway leaves its temporary file until the next save in
// that folder.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// One read or write call moves at most this much (DWORD counts).
constexpr std::size_t kChunk = std::size_t{1} << 30;

// One open file. A single position serves reads and writes; at most one of
// the two buffers holds data at a time.
struct FileState {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool writable = false;
  std::int64_t pos = 0;         // logical position of the next read or write
  std::vector<char> readBuf;    // bytes from readStart on, as read
  std::int64_t readStart = 0;
  std::vector<char> writeBuf;   // bytes still to be written at writeStart
  std::int64_t writeStart = 0;
};

HandleTable<FileState>& files() {
  static HandleTable<FileState> table(HandleKind::File);
  return table;
}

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

// Write errors are not reported to the caller; the bytes are dropped.
void flushWrites(FileState& f) {
  if (!f.writeBuf.empty()) writeAll(f.handle, f.writeBuf.data(), f.writeBuf.size(), f.writeStart);
  f.writeBuf.clear();
}

// Next byte at the position, without moving it; false at the end of the file.
bool peekByte(FileState& f, char* out) {
  flushWrites(f);
  const std::int64_t inBuf = f.pos - f.readStart;
  if (inBuf >= 0 && static_cast<std::size_t>(inBuf) < f.readBuf.size()) {
    *out = f.readBuf[static_cast<std::size_t>(inBuf)];
    return true;
  }
  f.readBuf.resize(kBufferSize);
  OVERLAPPED o = at(f.pos);
  DWORD n = 0;
  // Reading at or past the end fails with ERROR_HANDLE_EOF: no bytes.
  if (!ReadFile(f.handle, f.readBuf.data(), static_cast<DWORD>(kBufferSize), &n, &o)) n = 0;
  f.readStart = f.pos;
  f.readBuf.resize(n);
  if (f.readBuf.empty()) return false;
  *out = f.readBuf[0];
  return true;
}

// Opens a file on disk only: a folder, a device or a pipe gives no handle.
HANDLE openRegular(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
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

FileHandle addFile(HANDLE h, bool writable) {
  auto f = std::make_unique<FileState>();
  f->handle = h;
  f->writable = writable;
  const FileHandle file = files().add(std::move(f));
  if (file == 0) CloseHandle(h);
  return file;
}

void finish(FileState& f) {
  flushWrites(f);
  CloseHandle(f.handle);
  f.handle = INVALID_HANDLE_VALUE;
}

}  // namespace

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

FileHandle openFileForReading(const std::string& name) {
  const HANDLE h = openRegular(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING);
  return h == INVALID_HANDLE_VALUE ? 0 : addFile(h, false);
}

FileHandle openOrCreateFile(const std::string& name) {
  const HANDLE h = openRegular(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  return h == INVALID_HANDLE_VALUE ? 0 : addFile(h, true);
}

int writeLine(FileHandle file, const std::string& text) {
  FileState* f = files().get(file);
  if (!f || !f->writable) return 0;
  f->readBuf.clear();
  if (f->writeBuf.empty()) f->writeStart = f->pos;
  f->writeBuf.insert(f->writeBuf.end(), text.begin(), text.end());
  f->writeBuf.push_back('\r');
  f->writeBuf.push_back('\n');
  const std::size_t count = text.size() + 2;
  f->pos += static_cast<std::int64_t>(count);
  if (f->writeBuf.size() >= kBufferSize) flushWrites(*f);
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

bool readLineWithin(FileHandle file, std::size_t maxLength, std::string& line) {
  line.clear();
  FileState* f = files().get(file);
  if (!f) return true;
  char c;
  try {
    while (peekByte(*f, &c)) {
      ++f->pos;
      if (c == '\n' || c == '\0') break;
      if (c == '\r') {
        // CR LF is one ending; any other byte after CR starts the next line.
        char next;
        if (peekByte(*f, &next) && next == '\n') ++f->pos;
        break;
      }
      if (line.size() >= maxLength) {
        line.clear();
        return false;
      }
      line += c;
    }
  } catch (const std::bad_alloc&) {
    std::string().swap(line);
    return false;
  } catch (const std::length_error&) {
    std::string().swap(line);
    return false;
  }
  return true;
}

std::string readLine(FileHandle file) {
  std::string line;
  readLineWithin(file, std::string().max_size(), line);
  return line;
}

void closeFile(FileHandle file) {
  FileState* f = files().get(file);
  if (!f) return;
  finish(*f);
  files().remove(file);
}

void closeAllFiles() {
  std::vector<FileHandle> open;
  files().forEach([&](Handle h, FileState*) { open.push_back(h); });
  for (FileHandle h : open) closeFile(h);
}

int liveFileCount() { return files().live(); }

namespace {

// Where the name's last part starts: after the last separator or drive colon.
std::size_t lastPartAt(const std::string& name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? 0 : cut + 1;
}

// Digits only, at least one; false for anything else or a value past `max`.
bool parseDecimal(const char* text, std::size_t length, unsigned long max, unsigned long* value) {
  if (length == 0) return false;
  unsigned long v = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<unsigned long>(text[i] - '0');
    if (v > max) return false;
  }
  *value = v;
  return true;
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
  const std::string prefix = name.substr(lastPartAt(name)) + ".tmp-";
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + prefix + "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const char* n = entry.cFileName;
    if (std::strncmp(n, prefix.c_str(), prefix.size()) != 0) continue;
    const char* pidText = n + prefix.size();
    const char* dash = std::strchr(pidText, '-');
    unsigned long pid = 0, count = 0;
    if (!dash || !parseDecimal(pidText, static_cast<std::size_t>(dash - pidText), ULONG_MAX, &pid) ||
        !parseDecimal(dash + 1, std::strlen(dash + 1), UINT_MAX, &count))
      continue;
    if (pid == 0 || pid == GetCurrentProcessId() || !processGone(pid)) continue;
    DeleteFileA((folder + n).c_str());
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

// Writes the bytes over an existing file in place: from offset 0, then cut
// to their length and flushed to disk. Not atomic: a crash midway can leave
// a torn file, so it serves only where no file can be made beside it.
bool rewriteInPlace(const std::string& name, const std::string& bytes) {
  const HANDLE h = openRegular(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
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
    const HANDLE probe = openRegular(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
  }

  static unsigned counter = 0;
  std::string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = name + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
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
