// Win32 window system: the message box and the file requester, both modal
// and owned by the program's window in front, whose other windows they
// disable while open. The message box has one OK button whatever the
// flags; the file requester is the common open dialog, without the
// read-only check box, for one file whose folder must exist (the file
// need not), leaving the current directory as it was. It opens in the
// folder of the file it is given: that file's full path goes in as the
// dialog's file name, because a start folder given on its own is ignored
// from the second run on (the system opens its last-used folder instead).
// Texts are UTF-8, handed to the wide functions.
#include <string_view>
#include <vector>

#include "platform/core/utf8_win32.h"
#include "platform/flip_report.h"
#include "platform/win32/requesters.h"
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

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasDrive(const std::string& path) {
  const unsigned char letter = path.size() >= 2 ? static_cast<unsigned char>(path[0] | 0x20) : 0;
  return letter >= 'a' && letter <= 'z' && path[1] == ':';
}

}  // namespace

std::string win32DialogStartFile(const std::string& file, const std::string& currentDir) {
  if (file.empty()) return std::string();
  // The root the path hangs from, and the rest below it.
  std::string root, rest;
  if (file.size() >= 2 && isSeparator(file[0]) && isSeparator(file[1])) {
    root = "\\\\";  // a share: \\server\share\...
    rest = file.substr(2);
  } else if (hasDrive(file)) {
    root = file.substr(0, 2) + "\\";
    rest = file.substr(2);
  } else if (isSeparator(file[0])) {
    root = hasDrive(currentDir) ? currentDir.substr(0, 2) + "\\" : std::string("\\");
    rest = file;
  } else {
    // Relative to the current directory (itself taken from the root
    // when it is not a full path), so the call below ends at once.
    const bool full = hasDrive(currentDir) || (!currentDir.empty() && isSeparator(currentDir[0]));
    return win32DialogStartFile((full ? currentDir : std::string()) + "\\" + file, currentDir);
  }
  // One separator between parts; "." and ".." resolved as the system would.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string part = rest.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string full = root;
  for (std::size_t i = 0; i < parts.size(); ++i) full += (i ? "\\" : "") + parts[i];
  return full;
}

int messageBox(const std::string& title, const std::string& text, int) {
  const HWND owner = win32OwnerWindow();
  // Without an owner the box is modal for the whole thread all the same.
  noteFlipPause(s3d::PauseDialog, true);
  MessageBoxW(owner, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL));
  noteFlipPause(s3d::PauseDialog, false);
  return 1;
}

std::string openFileRequester(const std::string& title, const std::string& defaultFile,
                              const std::string& patterns, int position) {
  const std::wstring cwd = [] {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buf(size + 1, L'\0');
    const DWORD got = size > 0 ? GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data()) : 0;
    return got > 0 && got < buf.size() ? std::wstring(buf.data(), got) : std::wstring();
  }();
  std::string start = win32DialogStartFile(defaultFile, narrow(cwd));
  const std::size_t cut = start.rfind('\\');
  const std::string name = cut == std::string::npos ? start : start.substr(cut + 1);
  // A name the dialog would refuse leaves only its folder.
  if (!nameAllowed(name)) start.erase(cut == std::string::npos ? 0 : cut + 1);
  const std::wstring wideStart = widen(start);

  std::vector<wchar_t> chosen(kPathBuffer, L'\0');
  if (wideStart.size() < kPathBuffer) wideStart.copy(chosen.data(), wideStart.size());
  int entries = 0;
  const std::wstring filters = widen(filterList(patterns, &entries));
  const std::wstring wideTitle = widen(title);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = win32OwnerWindow();
  ofn.lpstrFilter = entries > 0 ? filters.c_str() : nullptr;
  ofn.nFilterIndex = position >= 0 && position < entries ? static_cast<DWORD>(position) + 1 : 1;
  ofn.lpstrFile = chosen.data();
  ofn.nMaxFile = static_cast<DWORD>(chosen.size());
  ofn.lpstrInitialDir = nullptr;  // the folder comes with the file's path
  ofn.lpstrTitle = wideTitle.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

  // The dialog may change the current directory even so; put it back.
  noteFlipPause(s3d::PauseDialog, true);
  const bool ok = GetOpenFileNameW(&ofn) != 0;
  noteFlipPause(s3d::PauseDialog, false);
  if (!cwd.empty()) SetCurrentDirectoryW(cwd.c_str());
  return ok ? narrow(chosen.data()) : std::string();
}
