// Test helper for the end-to-end run, from another process:
//     s3d_show_window.exe minimize|restore
// shows the program's window the way a user's shell would (Win+M, the
// taskbar). Exit code 0 once the window has taken the state and the
// program's thread has come back to its message loop twice since, so a
// frame it was drawing when the state changed has been logged.
//     s3d_show_window.exe name-field TITLE SECONDS
// waits up to SECONDS for the file dialog titled TITLE to hold the keyboard
// focus in its file name field, as it does once it is ready for a typed
// name. Exit code 0 when it does; else 1, with what was found last on
// standard output.
// Exit code 1 with a line on standard output for anything that fails.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The file name field of the common file dialog: an edit control (edt1),
// or the edit inside a combo box (cmb13), by the dialog template's ids.
constexpr int kNameEdit = 0x480;
constexpr int kNameCombo = 0x47c;

constexpr DWORD kPollMs = 25;

// Waits for a message to `window` to be handled by its thread: true once it
// was, false when the thread did not get to it within `ms`.
bool handled(HWND window, UINT ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) != 0;
}

int showWindow(bool minimize) {
  const HWND window = FindWindowA("S3DWindow", nullptr);
  if (!window) {
    std::printf("no window of class S3DWindow\n");
    return 1;
  }
  ShowWindow(window, minimize ? SW_MINIMIZE : SW_RESTORE);
  // ShowWindow to another process's window returns before its thread has
  // taken it: wait, bounded, until the state shows.
  bool taken = false;
  for (int i = 0; i < 400 && !taken; ++i) {
    taken = (IsIconic(window) != FALSE) == minimize;
    if (!taken) Sleep(kPollMs);
  }
  if (!taken) {
    std::printf("the window is %s after 10 s\n", minimize ? "still not minimised" : "still minimised");
    return 1;
  }
  // A frame may have passed the program's own look at the state just
  // before it changed. Its thread takes sent messages between frames: the
  // second answer comes after that frame is done.
  for (int i = 0; i < 2; ++i) {
    if (!handled(window, 10000)) {
      std::printf("the program did not take a message within 10 s\n");
      return 1;
    }
  }
  return 0;
}

// Empty when the dialog titled `title` has the focus in its name field;
// else what was found instead.
const char* nameFieldState(const char* title, char* found, std::size_t size) {
  const HWND dialog = FindWindowA("#32770", title);
  if (!dialog || !IsWindowVisible(dialog)) return "no visible dialog of that title";
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return "no thread information";
  if (info.hwndActive != dialog) return "the dialog is not the active window";
  const HWND focus = info.hwndFocus;
  if (!focus) return "no window has the keyboard focus";
  char kind[64] = "";
  GetClassNameA(focus, kind, sizeof kind);
  const HWND parent = GetParent(focus);
  const int id = GetDlgCtrlID(focus);
  const bool nameField = _stricmp(kind, "Edit") == 0 &&
                         (id == kNameEdit || (parent && GetDlgCtrlID(parent) == kNameCombo)) &&
                         GetAncestor(focus, GA_ROOT) == dialog && IsWindowVisible(focus) && IsWindowEnabled(focus);
  if (nameField) return "";
  std::snprintf(found, size, "the focus is on a %s control (id 0x%x)", kind, static_cast<unsigned>(id));
  return found;
}

int waitForNameField(const char* title, const char* seconds) {
  const long wanted = std::strtol(seconds, nullptr, 10);
  if (wanted <= 0 || wanted > 600) {
    std::printf("seconds: 1 to 600, not %s\n", seconds);
    return 1;
  }
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wanted) * 1000;
  char found[128];
  for (;;) {
    const char* state = nameFieldState(title, found, sizeof found);
    if (!*state) return 0;
    if (GetTickCount64() > deadline) {
      std::printf("%s\n", state);
      return 1;
    }
    Sleep(kPollMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "minimize") == 0) return showWindow(true);
  if (argc == 2 && std::strcmp(argv[1], "restore") == 0) return showWindow(false);
  if (argc == 4 && std::strcmp(argv[1], "name-field") == 0) return waitForNameField(argv[2], argv[3]);
  std::printf("usage: s3d_show_window minimize|restore|name-field TITLE SECONDS\n");
  return 1;
}
