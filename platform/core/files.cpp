// Files: the handle table, our own small buffered file with one position for
// reads and writes, the line rules of readLine and writeLine, and
// closeAllFiles. Portable: the system calls underneath are in
// files_posix.cpp (core/files.h), which also holds currentDirectory and
// the whole-file replacement.
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/files.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

using namespace s3d;

using namespace systemfiles;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// One open file. A single position serves reads and writes; at most one of
// the two buffers holds data at a time.
struct OpenFile {
  NativeFile native = kNoFile;
  bool writable = false;
  std::int64_t pos = 0;         // logical position of the next read or write
  std::vector<char> readBuf;    // bytes from readStart on, as read
  std::int64_t readStart = 0;
  std::vector<char> writeBuf;   // bytes still to be written at writeStart
  std::int64_t writeStart = 0;
};

HandleTable<OpenFile>& files() {
  static HandleTable<OpenFile> table(HandleKind::File);
  return table;
}

// Write errors are not reported to the caller; the bytes are dropped.
void flushWrites(OpenFile& f) {
  if (!f.writeBuf.empty()) writeAllAt(f.native, f.writeBuf.data(), f.writeBuf.size(), f.writeStart);
  f.writeBuf.clear();
}

// Next byte at the position, without moving it; false at the end of the file.
bool peekByte(OpenFile& f, char* out) {
  flushWrites(f);
  const std::int64_t inBuf = f.pos - f.readStart;
  if (inBuf >= 0 && static_cast<std::uint64_t>(inBuf) < f.readBuf.size()) {
    *out = f.readBuf[static_cast<std::size_t>(inBuf)];
    return true;
  }
  f.readBuf.resize(kBufferSize);
  const std::int64_t n = readAt(f.native, f.readBuf.data(), kBufferSize, f.pos);
  f.readStart = f.pos;
  f.readBuf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (f.readBuf.empty()) return false;
  *out = f.readBuf[0];
  return true;
}

FileHandle addFile(NativeFile native, bool writable) {
  auto f = std::make_unique<OpenFile>();
  f->native = native;
  f->writable = writable;
  const FileHandle h = files().add(std::move(f));
  if (h == 0) closeNative(native);
  return h;
}

void finish(OpenFile& f) {
  flushWrites(f);
  closeNative(f.native);
  f.native = kNoFile;
}

}  // namespace

FileHandle openFileForReading(const std::string& name) {
  const NativeFile native = openRegular(name, Access::Read);
  return native == kNoFile ? 0 : addFile(native, false);
}

FileHandle openOrCreateFile(const std::string& name) {
  const NativeFile native = openRegular(name, Access::ReadWriteCreate);
  return native == kNoFile ? 0 : addFile(native, true);
}

int writeLine(FileHandle file, const std::string& text) {
  OpenFile* f = files().get(file);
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
  OpenFile* f = files().get(file);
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
  OpenFile* f = files().get(file);
  if (!f) return;
  finish(*f);
  files().remove(file);
}

void closeAllFiles() {
  std::vector<FileHandle> open;
  files().forEach([&](Handle h, OpenFile*) { open.push_back(h); });
  for (FileHandle h : open) closeFile(h);
}

int liveFileCount() { return files().live(); }

namespace {

// Digits only, at least one; false for anything else or a value past `max`.
// Checked before each step, as unsigned long is only 32 bits on Windows and
// `max` may be its largest value.
bool parseDecimal(const char* text, std::size_t length, unsigned long max, unsigned long* value) {
  if (length == 0) return false;
  unsigned long v = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    const auto digit = static_cast<unsigned long>(text[i] - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

}  // namespace

namespace systemfiles {

std::string temporaryName(const std::string& name, unsigned long pid, unsigned count) {
  return name + ".tmp-" + std::to_string(pid) + "-" + std::to_string(count);
}

unsigned long temporaryOwner(const char* entry, const std::string& lastPart, unsigned long maxPid) {
  const std::string prefix = lastPart + ".tmp-";
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return 0;
  const char* pidText = entry + prefix.size();
  const char* dash = std::strchr(pidText, '-');
  unsigned long pid = 0, count = 0;
  if (!dash || !parseDecimal(pidText, static_cast<std::size_t>(dash - pidText), maxPid, &pid) ||
      !parseDecimal(dash + 1, std::strlen(dash + 1), UINT_MAX, &count))
    return 0;
  return pid;
}

}  // namespace systemfiles
