// The installed data on a POSIX system: the package's data folder, found
// beside the running program (BIN/../share/s3dtool/ for BIN/s3dtool, so a
// copy installed under any prefix finds its own), else under the prefix
// the build was configured for.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/core/installed_data.h"

std::vector<std::string> systemInstalledDataFolders() {
  std::vector<std::string> folders;
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    const std::string program(exe, static_cast<std::size_t>(n));
    const std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) folders.push_back(program.substr(0, slash + 1) + S3D_DATA_FROM_BIN "/");
  }
  folders.push_back(S3D_INSTALL_DATA_DIR "/");
  return folders;
}
