// What a user sees when s3dtool.exe refuses its arguments: it is a GUI
// program, which Windows gives no console. Started from a console (as a
// command prompt starts it, without handing it any handles) the usage goes
// to that console; started from the desktop it shows in a box. Either way
// the exit code is 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/utf8_win32.h"
#include "platform/win32/win32_windows.h"

namespace {

constexpr char kBoxChild[] = "S3D_USAGE_BOX_CHILD";
constexpr char kUsage[] = "usage: s3dtool [--flip-report FILE] [PICTURE] | s3dtool --version";

const char* const kRefused[] = {"--bogus", "/?", "--flip-report"};

// Starts s3dtool.exe with the arguments and no standard handles at all, as
// the desktop or a command prompt starts a GUI program.
bool startTool(const std::string& arguments, PROCESS_INFORMATION& started) {
  std::wstring command = L"\"" + widen(S3D_TOOL_EXE) + L"\" " + widen(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started) != 0;
}

// Waits for the process (at most a minute, then ends it); its exit code.
DWORD endOf(PROCESS_INFORMATION& p) {
  if (WaitForSingleObject(p.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(p.hProcess, 99);
  WaitForSingleObject(p.hProcess, 10000);
  DWORD code = 99;
  GetExitCodeProcess(p.hProcess, &code);
  CloseHandle(p.hThread);
  CloseHandle(p.hProcess);
  return code;
}

// Everything the console's screen buffer holds, as text.
std::string consoleText() {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return std::string();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::string text;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    std::vector<wchar_t> chars(cells);
    DWORD got = 0;
    if (ReadConsoleOutputCharacterW(out, chars.data(), cells, COORD{0, 0}, &got))
      text = narrow(std::wstring(chars.data(), got));
  }
  CloseHandle(out);
  return text;
}

TEST(Win32StartupWords, UsageGoesToTheConsoleTheProgramWasStartedFrom) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  // A console of our own, empty, that the started program can attach to.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  for (const char* argument : kRefused) {
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    DWORD written = 0;
    FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y, COORD{0, 0}, &written);
    SetConsoleCursorPosition(out, COORD{0, 0});
    WriteConsoleW(out, L"marker\r\n", 8, &written, nullptr);
    CloseHandle(out);
    EXPECT_NE(consoleText().find("marker"), std::string::npos);
    PROCESS_INFORMATION tool{};
    ASSERT_TRUE(startTool(argument, tool)) << argument;
    // A box instead would wait for OK: close it, and fail.
    bool boxed = false;
    for (int i = 0; i < 1000 && WaitForSingleObject(tool.hProcess, 10) == WAIT_TIMEOUT; ++i) {
      if (HWND box = FindWindowW(nullptr, L"s3dtool"); box && IsWindowVisible(box)) {
        boxed = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
    }
    EXPECT_FALSE(boxed) << argument;
    EXPECT_EQ(endOf(tool), 2u) << argument;
    EXPECT_NE(consoleText().find(kUsage), std::string::npos) << argument;
  }
  FreeConsole();
}

// The child, started without a console by the test below: starts the tool,
// reads the box it shows and presses OK.
TEST(Win32StartupWords, BoxChildSeesTheUsageInABox) {
  if (!std::getenv(kBoxChild)) GTEST_SKIP() << "run by UsageShowsInABoxWithoutAConsole";
  ASSERT_EQ(GetConsoleWindow(), nullptr);
  const char* argument = std::getenv(kBoxChild);
  PROCESS_INFORMATION tool{};
  ASSERT_TRUE(startTool(argument, tool));
  std::string text;
  for (int i = 0; i < 1000 && text.empty(); ++i) {
    if (HWND box = FindWindowW(nullptr, L"s3dtool"); box && IsWindowVisible(box)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(box, &owner);
      if (owner == tool.dwProcessId) {
        wchar_t buf[256] = {};
        GetDlgItemTextW(box, 0xFFFF, buf, 256);
        text = narrow(buf);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        break;
      }
    }
    if (WaitForSingleObject(tool.hProcess, 10) == WAIT_OBJECT_0) break;
  }
  EXPECT_EQ(endOf(tool), 2u);
  EXPECT_EQ(text, kUsage);
}

TEST(Win32StartupWords, UsageShowsInABoxWithoutAConsole) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
  for (const char* argument : kRefused) {
    ASSERT_TRUE(SetEnvironmentVariableA(kBoxChild, argument));
    std::wstring command = L"\"" + std::wstring(self, length) +
                           L"\" --gtest_brief=1 --gtest_filter=Win32StartupWords.BoxChildSeesTheUsageInABox";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // No console for the child, so none for the tool it starts.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                               &startup, &child));
    EXPECT_EQ(endOf(child), 0u) << argument;
  }
  SetEnvironmentVariableA(kBoxChild, nullptr);
}

}  // namespace
