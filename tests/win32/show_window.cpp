// Test helper for the end-to-end run: shows the program's window the way a
// user's shell would (Win+M, the taskbar), from another process.
//     s3d_show_window.exe minimize|restore
// Exit code 0 when the window was found and took the state, else 1.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const bool minimize = std::strcmp(argv[1], "minimize") == 0;
  if (!minimize && std::strcmp(argv[1], "restore") != 0) return 1;
  const HWND window = FindWindowA("S3DWindow", nullptr);
  if (!window) return 1;
  ShowWindow(window, minimize ? SW_MINIMIZE : SW_RESTORE);
  // ShowWindow to another process's window returns before its thread has
  // taken it: wait, bounded, until the state shows.
  for (int i = 0; i < 200; ++i) {
    if ((IsIconic(window) != FALSE) == minimize) return 0;
    Sleep(25);
  }
  return 1;
}
