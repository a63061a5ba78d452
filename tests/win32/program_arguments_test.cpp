// The program's arguments reach it as UTF-8 whatever the ANSI code page.
// This test program has no manifest asking for UTF-8 as its code page (as
// Windows before 10 1903 ignores it in s3dtool.exe's), so the runtime's
// argv holds the names in the ANSI code page, where letters outside it
// are lost; the arguments must come whole all the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/utf8_win32.h"
#include "platform/platform.h"
#include "platform/win32/win32_windows.h"
#include "tests/win32/win32_test_support.h"

namespace {

constexpr char kChild[] = "S3D_ARGUMENTS_CHILD";

// Each row is one command line's arguments after the program's name, as
// a user's shell passes them (a file dropped on the program, a typed path).
const std::vector<std::string> kRows[] = {
    {"картинка.png"},
    {"C:\\Users\\Jörg\\bild-ä.png"},
    {"--flip-report", "D:\\報告\\flips.json", "画像 フォルダ\\写真.png"},
    {"bild 🖼 ñ.png"},
    {"plain.png"},
};

// The arguments quoted as Windows takes them apart (none of the rows has a
// quote or a backslash before a quote).
std::wstring commandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (const std::string& a : arguments) line += L" \"" + widen(a) + L"\"";
  return line;
}

// The child, started by the test below with one row's arguments after its
// own gtest flags: what the program would see ends in that row.
TEST(Win32ProgramArguments, ChildGetsItsRow) {
  const char* which = std::getenv(kChild);
  if (!which) GTEST_SKIP() << "run by ArgumentsArriveAsUtf8";
  const std::vector<std::string>& row = kRows[std::atoi(which)];
  const std::vector<std::string> got = programArguments(__argc, __argv);
  ASSERT_GE(got.size(), row.size() + 1);
  const std::vector<std::string> tail(got.end() - static_cast<std::ptrdiff_t>(row.size()), got.end());
  EXPECT_EQ(tail, row);
  // The program's own name comes first, as in argv.
  EXPECT_NE(got.front().find("s3d_win32_tests"), std::string::npos) << got.front();
}

TEST(Win32ProgramArguments, ArgumentsArriveAsUtf8) {
  if (std::getenv(kChild)) GTEST_SKIP() << "the child";
  const std::wstring self = win32test::ownProgramPath();
  ASSERT_FALSE(self.empty());
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    ASSERT_TRUE(SetEnvironmentVariableA(kChild, std::to_string(i).c_str()));
    std::wstring command = L"\"" + self +
                           L"\" --gtest_brief=1 --gtest_filter=Win32ProgramArguments.ChildGetsItsRow" +
                           commandLine(kRows[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &child));
    if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 99);
    WaitForSingleObject(child.hProcess, 10000);
    DWORD code = 99;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(code, 0u) << "row " << i << ": " << kRows[i].back();
  }
  SetEnvironmentVariableA(kChild, nullptr);
}

}  // namespace
