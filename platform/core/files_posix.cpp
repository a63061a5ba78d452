// Files on POSIX systems: descriptors under the portable file layer
// (core/files.h), the current directory, and whole-file replacement.
// Cannot do: share modes (POSIX has no "deny write" on open), so other
// processes may write a file while it is open here. A save killed midway
// leaves its temporary file until the next save in that folder; a process
// is judged gone by its id, so one in another PID namespace sharing the
// folder could lose its temporary file (its save then fails whole).
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/files.h"
#include "platform/files.h"

using namespace s3d;

const char s3d::kPathSeparator = '/';

namespace {

bool writeAll(int fd, const char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

// Opens a regular file only: a folder, a device or a pipe gives -1. The
// non-blocking flag keeps a pipe from hanging the open.
int openRegularFd(const std::string& name, int flags) {
  if (name.empty() || name.find('\0') != std::string::npos) return -1;
  int fd;
  do {
    fd = open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

namespace systemfiles {

NativeFile openRegular(const std::string& name, Access access) {
  const int fd = openRegularFd(name, access == Access::Read ? O_RDONLY : O_RDWR | O_CREAT);
  return fd < 0 ? kNoFile : fd;
}

std::int64_t readAt(NativeFile file, char* buffer, std::size_t size, std::int64_t offset) {
  ssize_t n;
  do {
    n = pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n;
}

bool writeAllAt(NativeFile file, const char* data, std::size_t size, std::int64_t offset) {
  return writeAll(static_cast<int>(file), data, size, static_cast<off_t>(offset));
}

void closeNative(NativeFile file) {
  if (file != kNoFile) close(static_cast<int>(file));
}

}  // namespace systemfiles

std::string currentDirectory() {
  std::vector<char> buf(256);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() >= (std::size_t{1} << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  std::string dir(buf.data());
  if (dir.empty()) return dir;
  if (dir.back() != kPathSeparator) dir += kPathSeparator;
  return dir;
}

namespace {

// The folder holding the name, for the temporary file and the folder sync.
std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool closeChecked(int fd) {
  // On Linux the descriptor is gone even when close reports EINTR.
  return close(fd) == 0 || errno == EINTR;
}

// A save killed between making its temporary file and the rename leaves the
// file behind, and nothing else would ever remove it. Those of processes
// that are gone are removed here; a live process's file, and any name not
// of the form NAME.tmp-PID-COUNT, is left alone.
void removeStaleTemps(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string lastPart = slash == std::string::npos ? name : name.substr(slash + 1);
  DIR* dir = opendir(folderOf(name).c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const char* n = entry->d_name;
    const unsigned long pid = systemfiles::temporaryOwner(n, lastPart, INT_MAX);
    if (pid == 0 || static_cast<pid_t>(pid) == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    unlinkat(dirfd(dir), n, 0);
  }
  closedir(dir);
}

}  // namespace

namespace {

// The file a name stands for: symbolic links followed to their end, so a
// save goes to the target and the link stays. A name that is not a link
// (or that does not exist) is its own answer; a loop of links gives "".
std::string followLinks(std::string name) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(name.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::string();
    const std::string to(target.data(), static_cast<std::size_t>(n));
    name = to[0] == '/' ? to : folderOf(name) + "/" + to;
  }
  return std::string();
}

// Writes the bytes over an existing file in place: from offset 0, then cut
// to their length and flushed to disk. Not atomic: a crash midway can leave
// a torn file, so it serves only where no file can be made beside it.
bool rewriteInPlace(const std::string& name, const std::string& bytes) {
  const int fd = openRegularFd(name, O_WRONLY);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes.data(), bytes.size(), 0);
  ok = ok && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  ok = ok && fsync(fd) == 0;
  return closeChecked(fd) && ok;
}

std::string lastReplaceFailureText;

bool replaceWhole(const std::string& given, const std::string& bytes);

}  // namespace

// The system's reason is in errno at each failure below; a folder gets
// plainer words than "Is a directory".
bool replaceFileWhole(const std::string& given, const std::string& bytes) {
  errno = 0;
  if (replaceWhole(given, bytes)) return true;
  const int error = errno;
  lastReplaceFailureText = error == EISDIR ? "it is a folder"
                           : error != 0    ? std::strerror(error)
                                           : "it could not be written";
  return false;
}

std::string lastReplaceFailure() { return lastReplaceFailureText; }

namespace {
bool replaceWhole(const std::string& given, const std::string& bytes) {
  if (given.empty() || given.find('\0') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  const std::string name = followLinks(given);
  if (name.empty()) {
    errno = ELOOP;
    return false;
  }

  struct stat old;
  const bool exists = stat(name.c_str(), &old) == 0;
  if (exists) {
    // Only a regular file is replaced; the reason then is what it is.
    if (!S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    // Refuse up front what the user could not write in place either.
    if (access(name.c_str(), W_OK) != 0) return false;
    const int probe = open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) return false;
    close(probe);
  }

  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = systemfiles::temporaryName(name, static_cast<unsigned long>(getpid()), counter++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) {
      // No file can be made beside it (a folder without write access):
      // the existing file, which may be written, is written in place.
      const bool folderRefuses = errno == EACCES || errno == EPERM || errno == EROFS;
      return exists && folderRefuses && rewriteInPlace(name, bytes);
    }
  }
  if (fd < 0) return false;

  // The new file keeps the permission bits of the one it replaces, and its
  // owner and group as far as this process may give them away.
  bool ok = true;
  if (exists) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not ours to give: the new file stays the saver's.
    }
    // After the owner, as a change of owner clears set-id bits.
    ok = fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && writeAll(fd, bytes.data(), bytes.size(), 0);
  ok = ok && fsync(fd) == 0;
  ok = closeChecked(fd) && ok;
  ok = ok && rename(temp.c_str(), name.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    unlink(temp.c_str());
    errno = error;
    return false;
  }
  // The rename is done, so the answer is yes; syncing the folder only makes
  // it survive a power cut, and some file systems refuse it.
  const int dir = open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  removeStaleTemps(name);
  return true;
}
}  // namespace
