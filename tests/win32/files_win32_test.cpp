// Files on Windows, through the system: what a save leaves beside sys.ini.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/win32/win32_windows.h"

namespace {

// A process of our own program, held before it runs anything; ended on
// request or when the test is over.
class HeldProcess {
 public:
  HeldProcess() {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = "\"" + std::string(self, length) + "\" --gtest_list_tests";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started_ = length > 0 && length < MAX_PATH &&
               CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                              nullptr, &startup, &info_);
  }
  ~HeldProcess() { end(); }
  void end() {
    if (!started_) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 10000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
    started_ = false;
  }
  bool started() const { return started_; }
  std::string id() const { return std::to_string(info_.dwProcessId); }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

bool exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What the next save removes: temporary files of sys.ini whose process is
// gone. Those of a live process, and names of another form, stay.
TEST(Win32Files, TheNextSaveRemovesOnlyTemporaryFilesOfEndedProcesses) {
  char base[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
  const std::string folder = std::string(base) + "s3d-files-" + std::to_string(GetCurrentProcessId()) + "\\";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  HeldProcess ended, live;
  ASSERT_TRUE(ended.started() && live.started());
  ended.end();
  const std::string gone = ended.id();
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"sys.ini.tmp-" + gone + "-0", true},
      {"sys.ini.tmp-" + gone + "-17", true},
      {"sys.ini.tmp-" + live.id() + "-0", false},
      {"sys.ini.tmp-" + std::to_string(GetCurrentProcessId()) + "-99", false},
      {"sys.ini.tmp-" + gone, false},
      {"sys.ini.tmp-" + gone + "-1x", false},
      {"sys.ini.tmp-x" + gone + "-0", false},
      {"sys.ini.tmp-" + gone + "-99999999999", false},  // past 32 bits: not ours
      {"other.ini.tmp-" + gone + "-0", false},
  };
  for (const auto& c : cases) std::ofstream(folder + c.name) << "1\r\n";
  ASSERT_TRUE(replaceFileWhole(folder + "sys.ini", "3\r\n4\r\n"));
  std::ifstream saved(folder + "sys.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "3\r\n4\r\n");
  saved.close();
  for (const auto& c : cases) {
    EXPECT_EQ(exists(folder + c.name), !c.removed) << c.name;
    DeleteFileA((folder + c.name).c_str());
  }
  DeleteFileA((folder + "sys.ini").c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
