// Line files and whole-file replacement, each test in its own temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "unprivileged.h"

using namespace s3d;

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder and deletes it afterwards. The helpers read and write through the
// standard streams, not the code under test, so a fault there cannot hide itself.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six trailing X characters in place, so the same string holds the real
    // folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "s3d-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Handles left open by a test would otherwise count in the next one, where liveFileCount() is
    // expected to be exactly 0.
    closeAllFiles();
    std::error_code ec;
    // Deleting entries needs write and search permission on the folder. The error code overloads
    // keep a failed clean-up from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  // Binary mode keeps CR, LF and NUL bytes exactly as the test gives them.
  static void put(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened also gives empty text, so tests where that matters check
  // existence or size separately.
  static std::string get(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Directory order is unspecified: compare only the count, or a folder with a single entry.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  std::string dir_;
};

using testsupport::unprivileged;

// Hands a path to the unprivileged user when the tests run as root.
void ownByUnprivileged(const std::string& p) { ASSERT_TRUE(testsupport::ownByUnprivileged(p)) << p; }

TEST_F(Files, ReadLineEndsAtEveryKindOfEnding) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // then empty text at the end of the file
  };
  // In the NUL row the literal is split because \0 followed directly by 7 would be read as one
  // octal escape. The s suffix applies to the joined literal and keeps the bytes after the NUL.
  const Case cases[] = {
      {"CR LF", "5\r\n7\r\n", {"5", "7"}},
      {"LF", "5\n7\n", {"5", "7"}},
      {"CR", "5\r7\r", {"5", "7"}},
      {"LF CR is two endings", "5\n\r7", {"5", "", "7"}},
      {"CR CR LF", "5\r\r\n7", {"5", "", "7"}},
      {"NUL", "5\0"s "7", {"5", "7"}},
      {"no ending", "5", {"5"}},
      {"lone CR at the end", "5\r", {"5"}},
      {"blanks kept", " -12 \t\r\n", {" -12 \t"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(path("lines"), c.bytes);
    const FileHandle f = openFileForReading(path("lines"));
    ASSERT_NE(f, 0u);
    for (const std::string& want : c.lines) EXPECT_EQ(readLine(f), want);
    // Reading past the end is repeatable. It returns the same empty text as a blank line, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(readLine(f), "");
    EXPECT_EQ(readLine(f), "");
    closeFile(f);
  }
}

TEST_F(Files, LongLinesAreReadWhole) {
  // Lengths around the read buffer too, with the CR LF split across a refill.
  for (std::size_t length : {5000u, 10000u, 65535u, 65536u, 200000u}) {
    SCOPED_TRACE(length);
    std::string first(length, 'x');
    // One odd character in the middle shows up pieces that are lost, repeated or joined in the
    // wrong order, which a uniform line could hide.
    first[length / 2] = 'y';
    // At length 65535 the CR is at offset 65535 and the LF at 65536, on either side of the 64 KiB
    // mark.
    put(path("long"), first + "\r\n-42\r\n");
    const FileHandle f = openFileForReading(path("long"));
    ASSERT_NE(f, 0u);
    EXPECT_EQ(readLine(f), first);
    EXPECT_EQ(readLine(f), "-42");
    EXPECT_EQ(readLine(f), "");
    closeFile(f);
  }
}

TEST_F(Files, WritingOverwritesInPlaceAndKeepsTheTail) {
  struct Case {
    std::string before, after;
  };
  // The two writes cover six bytes. In the first row that is exactly "-123\r\n"; in the second it
  // is "-1\r\n-4", so "56\r\n" is left of the old second line.
  const Case cases[] = {
      {"-123\r\n-456\r\n", "1\r\n2\r\n-456\r\n"},
      {"-1\r\n-456\r\n", "1\r\n2\r\n56\r\n"},
      {"", "1\r\n2\r\n"},
      {"9", "1\r\n2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    put(path("sys.ini"), c.before);
    const FileHandle f = openOrCreateFile(path("sys.ini"));
    ASSERT_NE(f, 0u);
    // The result counts the bytes with the ending: one character plus CR LF.
    EXPECT_EQ(writeLine(f, "1"), 3);
    EXPECT_EQ(writeLine(f, "2"), 3);
    closeFile(f);
    EXPECT_EQ(get(path("sys.ini")), c.after);
  }
}

TEST_F(Files, OpenOrCreateCreatesEmptyAndNeverTruncates) {
  const FileHandle created = openOrCreateFile(path("new"));
  ASSERT_NE(created, 0u);
  closeFile(created);
  ASSERT_TRUE(fs::exists(path("new")));
  EXPECT_EQ(fs::file_size(path("new")), 0u);

  put(path("old"), "keep me\r\n");
  const FileHandle opened = openOrCreateFile(path("old"));
  ASSERT_NE(opened, 0u);
  EXPECT_EQ(readLine(opened), "keep me");  // opened at the first byte, readable
  closeFile(opened);
  EXPECT_EQ(get(path("old")), "keep me\r\n");
}

TEST_F(Files, ReadsAndWritesShareOnePosition) {
  put(path("mixed"), "aaaa\r\nbbbb\r\ncccc\r\n");
  const FileHandle f = openOrCreateFile(path("mixed"));
  ASSERT_NE(f, 0u);
  // Covers offsets 0 to 2, so the next read starts at offset 3, on the last "a" of the first line.
  EXPECT_EQ(writeLine(f, "X"), 3);
  EXPECT_EQ(readLine(f), "a");  // the buffered write is seen by the read
  // Covers offsets 6 to 9, the whole of "bbbb". Its old CR LF remains and reads as a blank line.
  writeLine(f, "YY");
  EXPECT_EQ(readLine(f), "");
  EXPECT_EQ(readLine(f), "cccc");
  writeLine(f, "");  // appends at the end
  closeFile(f);
  EXPECT_EQ(get(path("mixed")), "X\r\na\r\nYY\r\n\r\ncccc\r\n\r\n");
}

TEST_F(Files, BadNamesAndHandlesGiveNothing) {
  fs::create_directory(path("folder"));
  // The NUL is added by count, since a plain "\0" literal would convert to an empty string.
  const std::string withNul = path("a") + std::string(1, '\0') + "b";
  for (const std::string& name : {path("missing"), path("folder"), std::string(), withNul}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(openFileForReading(name), 0u);
  }
  EXPECT_FALSE(fs::exists(path("missing")));  // reading creates nothing
  EXPECT_EQ(openOrCreateFile(path("folder")), 0u);
  EXPECT_EQ(openOrCreateFile(path("no/such/folder")), 0u);
  EXPECT_EQ(liveFileCount(), 0);

  put(path("ro"), "1\r\n");
  const FileHandle reading = openFileForReading(path("ro"));
  ASSERT_NE(reading, 0u);
  EXPECT_EQ(writeLine(reading, "2"), 0);  // a read-only handle writes nothing
  closeFile(reading);
  EXPECT_EQ(get(path("ro")), "1\r\n");

  // A closed handle stays dead, also for a file opened after it.
  const FileHandle next = openFileForReading(path("ro"));
  EXPECT_NE(next, reading);
  EXPECT_EQ(readLine(reading), "");
  EXPECT_EQ(writeLine(reading, "x"), 0);
  // Closing the stale handle again must leave the newer one open, which the read below confirms.
  closeFile(reading);
  EXPECT_EQ(readLine(next), "1");
  EXPECT_EQ(readLine(0), "");
  EXPECT_EQ(writeLine(0, "x"), 0);
  closeFile(0);
}

TEST_F(Files, CloseAllWritesEveryBufferedLine) {
  const int before = liveFileCount();
  const FileHandle a = openOrCreateFile(path("a"));
  const FileHandle b = openOrCreateFile(path("b"));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(liveFileCount(), before + 2);
  writeLine(a, "alpha");
  writeLine(b, "beta");
  closeAllFiles();
  EXPECT_EQ(liveFileCount(), 0);
  EXPECT_EQ(get(path("a")), "alpha\r\n");
  EXPECT_EQ(get(path("b")), "beta\r\n");
  EXPECT_EQ(writeLine(a, "late"), 0);
}

TEST_F(Files, ReplaceWholeSwapsTheBytesAndLeavesNoTemporary) {
  EXPECT_TRUE(replaceFileWhole(path("out"), "first version, long\n"));
  EXPECT_EQ(get(path("out")), "first version, long\n");

  // A mode with group read makes it visible whether the replacement keeps the old file's
  // permissions.
  fs::permissions(path("out"), fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read);
  EXPECT_TRUE(replaceFileWhole(path("out"), "short"));
  EXPECT_EQ(get(path("out")), "short");  // no old tail
  EXPECT_EQ(fs::status(path("out")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_TRUE(replaceFileWhole(path("empty"), ""));
  EXPECT_EQ(fs::file_size(path("empty")), 0u);
  // Just "out" and "empty"; a leftover temporary would be a third entry.
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Files, ReplaceWholeRefusesWhatCannotBeWritten) {
  fs::create_directory(path("folder"));
  EXPECT_FALSE(replaceFileWhole(path("folder"), "x"));
  EXPECT_TRUE(fs::is_directory(path("folder")));
  EXPECT_FALSE(replaceFileWhole(path("no/such/file"), "x"));
  EXPECT_FALSE(replaceFileWhole("", "x"));
  EXPECT_EQ(entries(), std::vector<std::string>{"folder"});

  // The refusals below come from permission bits, which do not stop root.
  put(path("locked"), "old bytes");
  put(path("folder/inside"), "old");
  // Owner permission bits bind only the owner, so the files must belong to the user who tries the
  // writes.
  ownByUnprivileged(dir_);
  ownByUnprivileged(path("locked"));
  ownByUnprivileged(path("folder"));
  ownByUnprivileged(path("folder/inside"));
  // The parent folder stays writable, so a rename over the file would be permitted; the refusal
  // has to come from the file's own mode.
  fs::permissions(path("locked"), fs::perms::owner_read);
  EXPECT_TRUE(unprivileged([&] { return !replaceFileWhole(path("locked"), "new"); }));
  EXPECT_EQ(get(path("locked")), "old bytes");

  // A folder that cannot take the temporary file or a new file: a file
  // that is not there yet cannot be made either.
  fs::permissions(path("folder"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(unprivileged([&] { return !replaceFileWhole(path("folder/new"), "new"); }));
  // TearDown restores permissions on the top folder only, so this one must be writable again
  // before its contents can be deleted.
  fs::permissions(path("folder"), fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(path("folder")), fs::directory_iterator()), 1);
}

TEST_F(Files, ReplaceWholeWritesInPlaceWhereNoFileCanBeMadeBeside) {
  // The existing file is written over and cut to the new length.
  fs::create_directory(path("folder"));
  put(path("folder/inside"), "old and longer bytes");
  ownByUnprivileged(dir_);
  ownByUnprivileged(path("folder"));
  ownByUnprivileged(path("folder/inside"));
  fs::permissions(path("folder/inside"), fs::perms::owner_read | fs::perms::owner_write);
  // Without write permission no entry can be added or renamed here, but the existing file can
  // still be opened.
  fs::permissions(path("folder"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(unprivileged([&] { return replaceFileWhole(path("folder/inside"), "new"); }));
  // Overwriting without the cut would give "new and longer bytes".
  EXPECT_EQ(get(path("folder/inside")), "new");
  fs::permissions(path("folder"), fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(path("folder")), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::status(path("folder/inside")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Files, CurrentDirectoryEndsInTheSeparator) {
  // The working directory belongs to the whole process, so it is restored before the results are
  // compared.
  const fs::path saved = fs::current_path();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const std::string here = currentDirectory();
  // The temporary path may pass through symbolic links, so the comparison uses the resolved path.
  const std::string real = fs::canonical(dir_).string();

  // A directory removed under the process can no longer be read.
  fs::create_directory(path("gone"));
  ASSERT_EQ(chdir(path("gone").c_str()), 0);
  fs::remove(path("gone"));
  const std::string gone = currentDirectory();
  ASSERT_EQ(chdir(saved.c_str()), 0);

  EXPECT_EQ(here, real + "/");
  EXPECT_EQ(gone, "");
  // ASSERT macros need a function returning void, so this lambda uses a plain if and EXPECT.
  const std::string root = [] {
    const fs::path back = fs::current_path();
    std::string r;
    if (chdir("/") == 0) r = currentDirectory();
    EXPECT_EQ(chdir(back.c_str()), 0);
    return r;
  }();
  EXPECT_EQ(root, "/");  // already ends in the separator: not doubled
}

}  // namespace
