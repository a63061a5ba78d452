// Files on Windows, through the system: what a save leaves beside sys.ini.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/files.h"
#include "platform/win32/win32_windows.h"
#include "tests/win32/win32_test_support.h"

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

// A folder of its own under the temporary folder, removed with what is in it.
class SaveFolder {
 public:
  SaveFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    folder_ = std::wstring(base) + L"s3d-held-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  ~SaveFolder() {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder_ + L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        SetFileAttributesW((folder_ + entry.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((folder_ + entry.cFileName).c_str());
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring wide(const std::wstring& name) const { return folder_ + name; }
  std::string path(const std::string& name) const {
    std::string folder(folder_.begin(), folder_.end());  // the temporary folder is ASCII here
    return folder + name;
  }
  void write(const std::wstring& name, const std::string& bytes) const {
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
  }
  std::string read(const std::wstring& name) const { return win32test::readSmallFile(wide(name)); }
  // Entries of the folder beyond the names given.
  int othersThan(std::initializer_list<const wchar_t*> names) const {
    int others = 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder_ + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
      const std::wstring n = entry.cFileName;
      if (n == L"." || n == L"..") continue;
      bool known = false;
      for (const wchar_t* name : names) known = known || n == name;
      others += known ? 0 : 1;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return others;
  }

 private:
  std::wstring folder_;
};

// Another program (an editor, the search indexer, a virus scanner, a sync
// client) holds sys.ini open for reading while it is saved. Where its
// sharing lets the file be written, the save reaches the file; where it
// does not, the save fails and says so, and the file keeps its bytes. No
// temporary file is left either way.
TEST(Win32Files, SavingWhileAnotherProgramHoldsTheFileReachesItWhereTheHolderLetsIt) {
  const struct {
    const char* holder;
    DWORD share;
    bool saved;
  } cases[] = {
      {"no sharing", 0, false},
      {"read sharing", FILE_SHARE_READ, false},
      {"read and write sharing, no delete", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"all sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
  };
  for (const auto& c : cases) {
    SaveFolder folder;
    folder.write(L"sys.ini", "1\r\n2\r\n");
    HANDLE holder = CreateFileW(folder.wide(L"sys.ini").c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.holder;
    EXPECT_EQ(replaceFileWhole(folder.path("sys.ini"), "3\r\n-4\r\n"), c.saved) << c.holder;
    // What the holder reads now, from the start.
    char seen[16] = {};
    DWORD n = 0;
    OVERLAPPED at{};
    ReadFile(holder, seen, sizeof seen, &n, &at);
    CloseHandle(holder);
    const std::string expected = c.saved ? "3\r\n-4\r\n" : "1\r\n2\r\n";
    EXPECT_EQ(folder.read(L"sys.ini"), expected) << c.holder;
    EXPECT_EQ(std::string(seen, n), expected) << c.holder;
    EXPECT_EQ(folder.othersThan({L"sys.ini"}), 0) << c.holder;
  }
}

// A sys.ini with a second hard link is written through both names; one
// marked hidden stays hidden.
TEST(Win32Files, SavingKeepsHardLinksAndAttributes) {
  SaveFolder folder;
  folder.write(L"sys.ini", "1\r\n2\r\n");
  ASSERT_TRUE(CreateHardLinkW(folder.wide(L"shifts.ini").c_str(), folder.wide(L"sys.ini").c_str(), nullptr));
  ASSERT_TRUE(replaceFileWhole(folder.path("sys.ini"), "5\r\n6\r\n"));
  EXPECT_EQ(folder.read(L"sys.ini"), "5\r\n6\r\n");
  EXPECT_EQ(folder.read(L"shifts.ini"), "5\r\n6\r\n");
  HANDLE h = CreateFileW(folder.wide(L"sys.ini").c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  CloseHandle(h);
  EXPECT_EQ(info.nNumberOfLinks, 2u);
  EXPECT_EQ(folder.othersThan({L"sys.ini", L"shifts.ini"}), 0);

  folder.write(L"hidden.ini", "1\r\n2\r\n");
  ASSERT_TRUE(SetFileAttributesW(folder.wide(L"hidden.ini").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(replaceFileWhole(folder.path("hidden.ini"), "7\r\n8\r\n"));
  EXPECT_EQ(folder.read(L"hidden.ini"), "7\r\n8\r\n");
  EXPECT_TRUE(GetFileAttributesW(folder.wide(L"hidden.ini").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace
