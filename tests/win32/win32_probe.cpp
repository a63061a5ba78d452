// The conformance suite's probe on the Win32 window system: what a window
// shows is read back through Windows itself (its frame, its menu bar, the
// pixels of its client area), and the user's acts are the messages Windows
// sends for them. Frames go through GDI here: a Direct3D swap chain's
// pixels cannot be read back from the window under Wine (the end-to-end
// test looks at those on screenshots).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <thread>
#include <utility>

#include "platform/faults.h"
#include "platform/platform.h"
#include "platform/core/utf8_win32.h"
#include "platform/win32/win32_windows.h"
// After windows.h, which it needs.
#include <commdlg.h>
#include "platform/windowing.h"
#include "tests/conformance/probe.h"

using namespace s3d;

namespace probe {

namespace {

MessageShown lastMessage;
FileRequesterShown lastRequester;
std::thread answerer;
DWORD programThread = 0;

HWND hwndOf(WindowId window) {
  const Win32Window* w = win32Window(window);
  return w ? w->hwnd : nullptr;
}

// Lets the window system handle every message waiting for this thread and
// keeps the events they gave, in order, for the test's own polls.
void pump() {
  std::deque<std::pair<int, int>> events;
  for (int i = 0; i < 500; ++i) {
    MSG msg;
    const bool waiting = PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const int event = pollWindowEvent();
    if (event) events.emplace_back(event, eventMenuId());
    if (!waiting && !event) break;
  }
  for (const auto& [code, menuId] : events) queueWindowEvent(code, menuId);
}

void finishAnswer() {
  if (answerer.joinable()) answerer.join();
}

// The first visible dialog of the program's thread, nullptr when none.
HWND dialogShown() {
  HWND found = nullptr;
  EnumThreadWindows(
      programThread,
      [](HWND hwnd, LPARAM out) {
        char cls[16] = {};
        GetClassNameA(hwnd, cls, sizeof cls);
        if (IsWindowVisible(hwnd) && lstrcmpA(cls, "#32770") == 0) {
          *reinterpret_cast<HWND*>(out) = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string textOf(HWND hwnd) {
  char buf[1024] = {};
  if (hwnd) GetWindowTextA(hwnd, buf, sizeof buf);
  return buf;
}

}  // namespace

const char* name() { return "win32"; }

void reset() {
  finishAnswer();
  static const bool started = [] {
    programThread = GetCurrentThreadId();
    return platformStartup();
  }();
  ASSERT_TRUE(started);
  _putenv_s("S3D_NO_D3D", "1");
  closeAllWindows();
  resetCore();
  clearFaults();
  pump();
  clearWindowEvents();
  lastMessage = {};
  lastRequester = {};
}

bool settle(const std::function<bool()>& condition) {
  for (int i = 0; i < 300; ++i) {
    pump();
    if (condition()) return true;
    Sleep(10);
  }
  return false;
}

WindowShown windowShown(WindowId window) {
  const HWND hwnd = hwndOf(window);
  if (!hwnd || !IsWindowVisible(hwnd)) return {};
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  POINT corner{0, 0};
  ClientToScreen(hwnd, &corner);
  // The frame's own top edge (title bar and border), without the menu bar:
  // the menu bar lies between it and the client area.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)), GetDpiForWindow(hwnd));
  const int insideTop = outer.top - frame.top;
  return WindowShown{true, textOf(hwnd), outer.left, outer.top, client.right, client.bottom, corner.y - insideTop};
}

std::vector<MenuShown> menusShown(WindowId window) {
  std::vector<MenuShown> shown;
  const HWND hwnd = hwndOf(window);
  HMENU bar = hwnd ? GetMenu(hwnd) : nullptr;
  if (!bar) return shown;
  char text[256];
  for (int m = 0; m < GetMenuItemCount(bar); ++m) {
    text[0] = '\0';
    GetMenuStringA(bar, static_cast<UINT>(m), text, sizeof text, MF_BYPOSITION);
    MenuShown menu{text, {}, {}};
    if (HMENU drop = GetSubMenu(bar, m))
      for (int i = 0; i < GetMenuItemCount(drop); ++i) {
        text[0] = '\0';
        GetMenuStringA(drop, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        menu.items.push_back(text);
        if (GetMenuState(drop, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) menu.checked.push_back(text);
      }
    shown.push_back(menu);
  }
  return shown;
}

// What Windows sends when the user picks the item.
void chooseMenuItem(WindowId window, int menu, int item) {
  const HWND hwnd = hwndOf(window);
  ASSERT_NE(hwnd, nullptr);
  HMENU drop = GetSubMenu(GetMenu(hwnd), menu);
  ASSERT_NE(drop, nullptr);
  const UINT id = GetMenuItemID(drop, item);
  ASSERT_NE(id, static_cast<UINT>(-1));
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The close box and Alt+F4 both come as the system menu's close command.
void askToClose(WindowId window) {
  if (const HWND hwnd = hwndOf(window)) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The key goes through the thread's queue, where the window system's poll
// applies the active window's shortcuts to it.
void pressKeypadKey(WindowId window, int virtualKey) {
  const HWND hwnd = hwndOf(window);
  ASSERT_NE(hwnd, nullptr);
  SetActiveWindow(hwnd);
  SetFocus(hwnd);
  ASSERT_EQ(GetActiveWindow(), hwnd);
  PostMessageA(hwnd, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  PostMessageA(hwnd, WM_KEYUP, static_cast<WPARAM>(virtualKey), 0xC0000001);
  pump();
}

// The box runs its own loop on the program's thread, so it is read and
// answered from another one, once it is up; ten seconds at most.
void answerNextRequester(const std::string& path) {
  finishAnswer();
  answerer = std::thread([path] {
    for (int i = 0; i < 1000; ++i) {
      const HWND dialog = dialogShown();
      if (!dialog) {
        Sleep(10);
        continue;
      }
      if (HWND types = GetDlgItem(dialog, 0x470)) {  // the file type list: the open dialog
        (void)types;
        HWND field = GetDlgItem(dialog, 0x47C);  // the file name box
        if (!field) field = GetDlgItem(dialog, 0x480);
        // The dialog is a wide one: it answers in UTF-16 whichever way asked.
        wchar_t folder[MAX_PATH] = {};
        SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
        lastRequester = {textOf(dialog), narrow(folder), textOf(field)};
        if (!path.empty() && field) {
          SetWindowTextA(field, path.c_str());
          PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        } else {
          PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
      } else {
        char text[1024] = {};
        GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
        lastMessage = {textOf(dialog), text};
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      }
      return;
    }
  });
}

MessageShown lastMessageShown() {
  finishAnswer();
  return lastMessage;
}

FileRequesterShown lastFileRequesterShown() {
  finishAnswer();
  return lastRequester;
}

Picture clientAreaShown(WindowId window) {
  Picture p;
  const HWND hwnd = hwndOf(window);
  if (!hwnd) return p;
  RECT client{};
  GetClientRect(hwnd, &client);
  p.width = client.right;
  p.height = client.bottom;
  if (p.width <= 0 || p.height <= 0) return p;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = p.width;
  info.bmiHeader.biHeight = -p.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory && bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, p.width, p.height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const Pixel*>(bits);
    p.pixels.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height);
    SelectObject(memory, old);
  } else {
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0xFFFFFFFFu);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(hwnd, screen);
  return p;
}

// As when the window is uncovered: the area is invalid and painted now.
bool repaint(WindowId window) {
  const HWND hwnd = hwndOf(window);
  if (!hwnd) return false;
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  return true;
}

int primaryDesktopWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int primaryDesktopHeight() { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace probe
