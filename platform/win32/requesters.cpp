// Win32 window system: the message box and the file requester, both modal
// and owned by the program's window in front, whose other windows they
// disable while open. The message box has one OK button whatever the
// flags; the file requester is the common open dialog, without the
// read-only check box, for one file whose folder must exist (the file
// need not), leaving the current directory as it was.
#include <string_view>
#include <vector>

#include "platform/flip_report.h"
#include "platform/win32/win32_windows.h"
// After windows.h, which it needs.
#include <commdlg.h>
#include "platform/windowing.h"

namespace {

// Long enough for any path the file system takes.
constexpr std::size_t kPathBuffer = 32768;

bool nameAllowed(const std::string& name) {
  for (unsigned char c : name)
    if (c < 32 || std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
}

// "label|pattern|label|pattern" as the dialog's list of NUL-ended pairs,
// ended by one more NUL; a label without its pattern makes no entry.
std::string filterList(const std::string& patterns, int* entries) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = patterns.find('|', start);
    parts.push_back(patterns.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string list;
  *entries = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    list += parts[i];
    list += '\0';
    list += parts[i + 1].empty() ? std::string("*.*") : parts[i + 1];
    list += '\0';
    ++*entries;
  }
  list += '\0';
  return list;
}

}  // namespace

int messageBox(const std::string& title, const std::string& text, int) {
  const HWND owner = win32OwnerWindow();
  // Without an owner the box is modal for the whole thread all the same.
  noteFlipPause(s3d::PauseDialog, true);
  MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL));
  noteFlipPause(s3d::PauseDialog, false);
  return 1;
}

std::string openFileRequester(const std::string& title, const std::string& defaultFile,
                              const std::string& patterns, int position) {
  std::string folder, name = defaultFile;
  const std::size_t cut = defaultFile.rfind('\\');
  if (cut != std::string::npos) {
    folder = defaultFile.substr(0, cut == 0 ? 1 : cut);
    name = defaultFile.substr(cut + 1);
  }
  if (!nameAllowed(name) || name.size() >= kPathBuffer) name.clear();

  std::vector<char> chosen(kPathBuffer, '\0');
  name.copy(chosen.data(), name.size());
  int entries = 0;
  const std::string filters = filterList(patterns, &entries);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = win32OwnerWindow();
  ofn.lpstrFilter = entries > 0 ? filters.c_str() : nullptr;
  ofn.nFilterIndex = position >= 0 && position < entries ? static_cast<DWORD>(position) + 1 : 1;
  ofn.lpstrFile = chosen.data();
  ofn.nMaxFile = static_cast<DWORD>(chosen.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

  // The dialog may change the current directory even so; put it back.
  const DWORD before = GetCurrentDirectoryA(0, nullptr);
  std::vector<char> cwd(before + 1, '\0');
  const bool haveCwd = before > 0 && GetCurrentDirectoryA(static_cast<DWORD>(cwd.size()), cwd.data()) > 0;
  noteFlipPause(s3d::PauseDialog, true);
  const bool ok = GetOpenFileNameA(&ofn) != 0;
  noteFlipPause(s3d::PauseDialog, false);
  if (haveCwd) SetCurrentDirectoryA(cwd.data());
  return ok ? std::string(chosen.data()) : std::string();
}
