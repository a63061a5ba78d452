// Running a check as a user who cannot override file permissions: the tests
// often run as root, who can write anything.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

constexpr uid_t kNobody = 65534;

// Hands a path to the unprivileged user when the tests run as root.
inline bool ownByUnprivileged(const std::string& path) {
  return geteuid() != 0 || chown(path.c_str(), kNobody, kNobody) == 0;
}

// The check's answer as an unprivileged user: in a child process that drops
// to nobody when the tests run as root, else here. Also in a child when
// `alwaysApart`, so what the check changes in memory stays there.
inline bool unprivileged(const std::function<bool()>& check, bool alwaysApart = false) {
  if (geteuid() != 0 && !alwaysApart) return check();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
