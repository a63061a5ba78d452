// The installed data folder: a test's override, else the first of the
// system's places that is a folder.
#include "platform/core/installed_data.h"

#include <filesystem>
#include <system_error>

#include "platform/core/native_path.h"
#include "platform/files.h"

namespace {
std::string overridden;
}  // namespace

void overrideInstalledDataFolder(const std::string& folder) { overridden = folder; }

bool folderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(nativePath(path), ec);
}

std::string installedDataFolder() {
  if (!overridden.empty()) return overridden;
  // A place that exists but holds no pictures (an emptied prefix) is passed
  // over for the next.
  for (const std::string& folder : systemInstalledDataFolders())
    if (folderExists(folder + "TESTGFX")) return folder;
  return {};
}
