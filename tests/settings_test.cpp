// sys.ini: what readSettings accepts and what saveSettings writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "app_support.h"
#include "unprivileged.h"
#include "platform/diagnostics.h"
#include "platform/headless/headless.h"

using testsupport::ProgramTest;

namespace {

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using SettingsTest = ProgramTest;

// Saves other shifts in a child that cannot override permissions (root drops
// to nobody) and tells whether sys.ini still holds `bytes` afterwards.
bool saveAsUnprivilegedLeaves(const std::string& bytes) {
  return testsupport::unprivileged(
      [&] {
        app.shiftA = 1;
        app.shiftB = 2;
        saveSettings();
        return readFile("sys.ini") == bytes;
      },
      true);
}

// Reads sys.ini over the shifts 111 and 222 and checks what they became.
void expectReadGives(std::int32_t a, std::int32_t b) {
  app.shiftA = 111;
  app.shiftB = 222;
  readSettings();
  EXPECT_EQ(app.shiftA, a);
  EXPECT_EQ(app.shiftB, b);
  EXPECT_EQ(liveFileCount(), 0);
}

TEST_F(SettingsTest, ReadsTheFirstTwoLinesWhateverTheirEndings) {
  struct Case {
    std::string bytes;
    std::int32_t a, b;
  } cases[] = {
      {"", 0, 0},
      {"5", 5, 0},
      {"5\r", 5, 0},
      {"5\n", 5, 0},
      {"5\r\n", 5, 0},
      {"5\r\n7\r\n", 5, 7},
      {"5\n7", 5, 7},
      {"5\r7", 5, 7},
      {"5\n\r7", 5, 0},  // LF then CR: two endings, an empty second line
      {std::string("5\0" "7", 3), 5, 7},
      {"  -12\r\n\t+3\r\n", -12, 3},
      {"- 12\r\n+-3\r\n", 0, 0},
      {"12abc\r\n0x10\r\n", 12, 0},
      {"2147483648\r\n4294967301\r\n", INT_MIN, 5},
      {"-2147483648\r\n2147483647\r\n99\r\n", INT_MIN, INT_MAX},
      {std::string(5000, '0') + "7\r\n9\r\n", 7, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 20)));
    writeFile("sys.ini", c.bytes);
    expectReadGives(c.a, c.b);
  }
}

TEST_F(SettingsTest, MissingFileLeavesTheShifts) {
  app.shiftA = 4;
  app.shiftB = -4;
  readSettings();
  EXPECT_EQ(app.shiftA, 4);
  EXPECT_EQ(app.shiftB, -4);
}

TEST_F(SettingsTest, SavesExactlyTwoLinesAndRoundTrips) {
  struct Case {
    std::int32_t a, b;
    std::string bytes;
  } cases[] = {
      {0, 0, "0\r\n0\r\n"},
      {INT_MIN, INT_MAX, "-2147483648\r\n2147483647\r\n"},
      {-1, 10, "-1\r\n10\r\n"},
  };
  for (const Case& c : cases) {
    // An older, longer file leaves no tail behind.
    writeFile("sys.ini", "-123456789\r\n-987654321\r\n-456\r\n");
    app.shiftA = c.a;
    app.shiftB = c.b;
    saveSettings();
    EXPECT_EQ(readFile("sys.ini"), c.bytes);
    app.shiftA = app.shiftB = 77;
    readSettings();
    EXPECT_EQ(app.shiftA, c.a);
    EXPECT_EQ(app.shiftB, c.b);
  }
  std::remove("sys.ini");
  app.shiftA = app.shiftB = 0;
  saveSettings();
  EXPECT_EQ(readFile("sys.ini").size(), 6u);
  app.shiftA = INT_MIN;
  app.shiftB = INT_MAX;
  saveSettings();
  EXPECT_EQ(readFile("sys.ini").size(), 25u);
  EXPECT_EQ(liveFileCount(), 0);
}

// A save that cannot be made says so, in the "S3D: Info" box and on
// standard error, naming the reason and the file, and leaves the old bytes.
// Each case saves in a child: as nobody where permissions must hold (the
// tests may run as root), with a file size limit (and SIGXFSZ ignored, so
// the write fails instead) for a full disk.
TEST_F(SettingsTest, SaveThatFailsSaysWhyAndKeepsTheOldBytes) {
  const std::string old = "5\r\n6\r\n";
  const std::string dir = std::filesystem::current_path().string();
  const struct Case {
    const char* name;
    bool file;          // an old sys.ini, else none
    mode_t fileMode, folderMode;
    bool folderNamedSysIni;
    rlim_t sizeLimit;   // RLIM_INFINITY: none
    const char* reason;
  } cases[] = {
      {"read-only folder, no sys.ini", false, 0, 0555, false, RLIM_INFINITY, "Permission denied"},
      {"read-only folder and sys.ini", true, 0444, 0555, false, RLIM_INFINITY, "Permission denied"},
      {"read-only sys.ini", true, 0444, 0777, false, RLIM_INFINITY, "Permission denied"},
      {"a folder named sys.ini", false, 0, 0777, true, RLIM_INFINITY, "it is a folder"},
      {"full disk (file size limit)", true, 0666, 0777, false, 3, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folderNamedSysIni) {
      ASSERT_EQ(mkdir("sys.ini", 0755), 0);
    }
    if (c.file) {
      writeFile("sys.ini", old);
      chmod("sys.ini", c.fileMode);
    }
    chmod(dir.c_str(), c.folderMode);
    const std::string expected = std::string("sys.ini could not be saved: ") + c.reason + " (" + dir + "/sys.ini)";
    const bool told = testsupport::unprivileged(
        [&] {
          if (c.sizeLimit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit small{c.sizeLimit, c.sizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) return false;
          }
          app.shiftA = 1;
          app.shiftB = 2;
          saveSettings();
          const auto& boxes = headless::messages();
          const auto& problems = headless::problems();
          const bool boxed = boxes.size() == 1 && boxes[0].title == "S3D: Info" && boxes[0].text == expected;
          const bool said = problems.size() == 1 && problems[0] == expected;
          if (!boxed || !said)
            std::fprintf(stderr, "box: %s\nstderr: %s\n", boxes.empty() ? "none" : boxes.back().text.c_str(),
                         problems.empty() ? "none" : problems.back().c_str());
          return boxed && said;
        },
        true);
    chmod(dir.c_str(), 0755);
    EXPECT_TRUE(told) << expected;
    struct stat st {};
    if (c.folderNamedSysIni) {
      EXPECT_TRUE(stat("sys.ini", &st) == 0 && S_ISDIR(st.st_mode));
      rmdir("sys.ini");
    } else if (c.file) {
      EXPECT_EQ(readFile("sys.ini"), old);
    } else {
      EXPECT_FALSE(std::filesystem::exists("sys.ini"));
    }
    std::remove("sys.ini");
  }
  // A save that works says nothing.
  saveSettings();
  EXPECT_TRUE(headless::messages().empty());
  EXPECT_TRUE(headless::problems().empty());
}

// A save that fails partway over an existing sys.ini: a child may write only
// `limit` bytes to any file (with SIGXFSZ ignored the write fails instead),
// so the new pair never fits. What did get written went to the temporary
// file, which is gone again: the old bytes stay whole beside nothing else.
TEST_F(SettingsTest, SaveThatFailsPartwayKeepsTheOldFile) {
  const std::string old = "5\r\n6\r\n";
  for (const rlim_t limit : {rlim_t{0}, rlim_t{3}, rlim_t{8}, rlim_t{13}}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    writeFile("sys.ini", old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit small{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
      app.shiftA = -123456789;
      app.shiftB = -987654321;
      saveSettings();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile("sys.ini"), old);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(".")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"TESTGFX", "sys.ini"})) << "a file left beside sys.ini";
  }
}

TEST_F(SettingsTest, WritableFileInAFolderThatIsNotIsSavedInPlace) {
  // No temporary file can be made beside it, so the file itself is written,
  // cut to the new length: no old tail, no file left beside it.
  writeFile("sys.ini", "-123456789\r\n-987654321\r\n");
  const std::string dir = std::filesystem::current_path().string();
  chmod("sys.ini", 0666);
  chmod(dir.c_str(), 0555);
  EXPECT_TRUE(saveAsUnprivilegedLeaves("1\r\n2\r\n"));
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);

  // Without a file there is nothing to write in place: nothing is made.
  std::remove("sys.ini");
  chmod(dir.c_str(), 0555);
  EXPECT_TRUE(saveAsUnprivilegedLeaves(""));
  chmod(dir.c_str(), 0755);
  EXPECT_FALSE(std::filesystem::exists("sys.ini"));
}

TEST_F(SettingsTest, SymbolicLinkIsSavedThroughAndStays) {
  std::filesystem::create_directory("real");
  writeFile("real/settings.txt", "5\r\n6\r\n-456\r\n");
  struct Case {
    const char* name;
    const char* target;  // what sys.ini points at
    const char* file;    // where the bytes must land
  } cases[] = {
      {"relative link", "real/settings.txt", "real/settings.txt"},
      {"link to a link", "hop", "real/settings.txt"},
      {"dangling link: the target is made", "real/new.txt", "real/new.txt"},
  };
  std::filesystem::create_symlink("real/settings.txt", "hop");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("sys.ini");
    std::filesystem::create_symlink(c.target, "sys.ini");
    app.shiftA = -7;
    app.shiftB = 8;
    saveSettings();
    EXPECT_TRUE(std::filesystem::is_symlink("sys.ini"));
    EXPECT_EQ(std::filesystem::read_symlink("sys.ini"), c.target);
    EXPECT_EQ(readFile(c.file), "-7\r\n8\r\n");
    app.shiftA = app.shiftB = 0;
    readSettings();
    EXPECT_EQ(app.shiftA, -7);
    EXPECT_EQ(app.shiftB, 8);
    writeFile("real/settings.txt", "5\r\n6\r\n");
  }

  // A loop of links is not followed forever; nothing is written.
  std::remove("sys.ini");
  std::filesystem::create_symlink("loop", "sys.ini");
  std::filesystem::create_symlink("sys.ini", "loop");
  saveSettings();
  EXPECT_TRUE(std::filesystem::is_symlink("sys.ini"));
  EXPECT_EQ(std::filesystem::read_symlink("sys.ini"), "loop");
}

TEST_F(SettingsTest, SaveKeepsPermissionBitsAndOwner) {
  for (mode_t mode : {0600, 0640, 0664, 0604}) {
    SCOPED_TRACE(mode);
    writeFile("sys.ini", "5\r\n6\r\n");
    ASSERT_EQ(chmod("sys.ini", mode), 0);
    app.shiftA = 1;
    app.shiftB = 2;
    saveSettings();
    struct stat st {};
    ASSERT_EQ(stat("sys.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(readFile("sys.ini"), "1\r\n2\r\n");
  }
  // Root may keep another user's file theirs.
  if (geteuid() == 0) {
    ASSERT_EQ(chown("sys.ini", 65534, 65534), 0);
    saveSettings();
    struct stat st {};
    ASSERT_EQ(stat("sys.ini", &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
}

// A sys.ini whose line is too long to hold, such as gigabytes without a
// line end, is treated like one that cannot be opened.
using HostileSettings = SettingsTest;

TEST_F(HostileSettings, LineTooLongToHoldLeavesTheShifts) {
  constexpr std::size_t kLongest = std::size_t{16} << 20;  // what is still read
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t a, b;
  } cases[] = {
      {"longest first line", std::string(kLongest - 1, '0') + "7\r\n9\r\n", 7, 9},
      {"first line one byte longer", std::string(kLongest + 1, '7') + "\r\n9\r\n", 111, 222},
      {"second line one byte longer", "3\r\n" + std::string(kLongest + 1, '8'), 111, 222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("sys.ini", c.bytes);
    expectReadGives(c.a, c.b);
  }

  // Four gigabytes: digits up to past the limit, then a hole the file
  // system keeps without disk.
  writeFile("sys.ini", std::string(kLongest + 4096, '5'));
  ASSERT_EQ(truncate("sys.ini", off_t{4} << 30), 0);
  expectReadGives(111, 222);
}

}  // namespace
