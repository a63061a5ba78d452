// The operating system's name for the flip report: the distribution as
// /etc/os-release names it, then the kernel and the machine (uname).
#include <sys/utsname.h>

#include <fstream>
#include <string>

#include "platform/core/flip_report/flip_run.h"

namespace {

// PRETTY_NAME="Debian GNU/Linux 12 (bookworm)", quotes taken off; empty
// when the file or the line is not there.
std::string distribution() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value.size() <= 200 ? value : value.substr(0, 200);
  }
  return {};
}

}  // namespace

std::string operatingSystemName() {
  utsname u{};
  const std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release + " " + u.machine : "";
  const std::string name = distribution();
  if (name.empty()) return kernel;
  return kernel.empty() ? name : name + ", " + kernel;
}
