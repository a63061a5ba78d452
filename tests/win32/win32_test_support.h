// Small helpers the Windows tests share.
#pragma once
#include <windows.h>

#include <string>

namespace win32test {

// The full path of this test program, to start it again as a child; empty
// when the system cannot say or the path is too long.
inline std::wstring ownProgramPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(self, length);
}

// Up to 256 bytes of the file, read while others may hold it open;
// "(missing)" when it cannot be opened.
inline std::string readSmallFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  char buf[256];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf, &n, nullptr);
  CloseHandle(h);
  return std::string(buf, n);
}

}  // namespace win32test
