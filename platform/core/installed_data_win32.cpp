// The installed data on Windows: the program's own folder, where the zip
// puts TESTGFX beside s3dtool.exe.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/core/installed_data.h"
#include "platform/core/utf8_win32.h"

std::vector<std::string> systemInstalledDataFolders() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return {};
    if (got < path.size()) {
      path.resize(got);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return {narrow(path.substr(0, slash + 1))};
}
