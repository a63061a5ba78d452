// The installed data on a POSIX system: the package's data folder, found
// beside the running program (BIN/../share/s3dtool/ for BIN/s3dtool, so a
// copy installed under any prefix finds its own), else under the prefix
// the build was configured for, else the program's own folder (the build
// tree, where TESTGFX links to the source tree's).
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/core/installed_data.h"

std::vector<std::string> systemInstalledDataFolders() {
  std::string own;
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    const std::string program(exe, static_cast<std::size_t>(n));
    const std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) own = program.substr(0, slash + 1);
  }
  std::vector<std::string> folders;
  if (!own.empty()) folders.push_back(own + S3D_DATA_FROM_BIN "/");
  folders.push_back(S3D_INSTALL_DATA_DIR "/");
  if (!own.empty()) folders.push_back(own);
  return folders;
}
