// Paths beyond ASCII on Windows, and where the file dialog starts. The
// program's texts are UTF-8: a picture, the start folder and the folder of
// sys.ini may have any name the file system takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/utf8_win32.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sprites.h"
#include "platform/win32/requesters.h"
#include "platform/win32/win32_windows.h"
#include "tests/win32/win32_test_support.h"

namespace {

// The dialog is given the picture's full path, with one separator between
// parts, so that it opens in the picture's folder.
TEST(Win32DialogStart, FileIsTheFullPathWithOneSeparatorBetweenParts) {
  const struct {
    const char* file;
    const char* currentDir;
    const char* start;
  } cases[] = {
      // The picture path the program makes: the folder's own separator, then one more.
      {"C:\\s3d\\\\TESTGFX\\XXXDEMO.png", "C:\\s3d\\", "C:\\s3d\\TESTGFX\\XXXDEMO.png"},
      {"C:\\s3d\\TESTGFX\\XXXDEMO.png", "D:\\", "C:\\s3d\\TESTGFX\\XXXDEMO.png"},
      {"C:\\\\pic.png", "D:\\x", "C:\\pic.png"},
      {"C:\\", "D:\\x", "C:\\"},
      {"c:pic.png", "D:\\x", "c:\\pic.png"},
      {"TESTGFX\\raster.png", "C:\\Users\\ann\\s3d\\", "C:\\Users\\ann\\s3d\\TESTGFX\\raster.png"},
      {"TESTGFX\\raster.png", "C:\\Users\\ann\\s3d", "C:\\Users\\ann\\s3d\\TESTGFX\\raster.png"},
      {".\\a\\..\\b\\.\\pic.png", "C:\\w\\", "C:\\w\\b\\pic.png"},
      {"..\\..\\..\\pic.png", "C:\\w\\", "C:\\pic.png"},
      {"\\pics\\\\pic.png", "E:\\w", "E:\\pics\\pic.png"},
      {"C:/s3d//TESTGFX/a.png", "C:\\", "C:\\s3d\\TESTGFX\\a.png"},
      {"\\\\server\\share\\\\pics\\a.png", "C:\\", "\\\\server\\share\\pics\\a.png"},
      {"C:\\J\xc3\xb6rg\\\\bild-\xc3\xa4.png", "C:\\", "C:\\J\xc3\xb6rg\\bild-\xc3\xa4.png"},
      {"\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb8\xd0\xbd\xd0\xba\xd0\xb0.png", "C:\\J\xc3\xb6rg\\",
       "C:\\J\xc3\xb6rg\\\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb8\xd0\xbd\xd0\xba\xd0\xb0.png"},
      {"", "C:\\w\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(win32DialogStartFile(c.file, c.currentDir), c.start) << c.file;
}

// A small 24-bit BMP, 3 x 2, made here.
std::string smallBmp() {
  const int width = 3, height = 2, row = 12;  // 9 bytes padded to 4
  std::string b(54 + row * height, '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<std::uint32_t>(row * height));
  for (int i = 54; i < static_cast<int>(b.size()); ++i) b[i] = static_cast<char>(i * 7);
  return b;
}

void writeWide(const std::wstring& name, const std::string& bytes) {
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

// Each name as a folder to start in, as a picture's name and as the folder
// of sys.ini: the picture loads, the folder is the current directory as
// the program sees it, and sys.ini saves there and reads back.
TEST(Win32Paths, NamesInAnyScriptWork) {
  const std::wstring names[] = {
      L"J\u00f6rg \u00e4\u00e9\u00f1",                         // Latin letters with marks
      L"\u043a\u0430\u0440\u0442\u0438\u043d\u043a\u0430",      // Cyrillic
      L"\u5199\u771f\u30d5\u30a9\u30eb\u30c0",                  // CJK
      L"pic \U0001F3A8",                                         // an emoji (outside the BMP)
      L"my  pictures here",                                      // spaces
  };
  wchar_t base[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, base), 0u);
  const std::wstring root = std::wstring(base) + L"s3d-names-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  std::vector<wchar_t> before(MAX_PATH * 4);
  GetCurrentDirectoryW(static_cast<DWORD>(before.size()), before.data());
  resetCore();
  const std::string bmp = smallBmp();
  for (const std::wstring& name : names) {
    const std::wstring folder = root + name + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    writeWide(folder + name + L".bmp", bmp);
    const std::string utf8Folder = narrow(folder);
    const std::string utf8Name = narrow(name);

    // The chosen picture, by its full path.
    const s3d::Sprite chosen = loadSprite(utf8Folder + utf8Name + ".bmp", 5);
    EXPECT_NE(chosen, 0u) << utf8Name << ": " << lastLoadRefusal();
    EXPECT_EQ(spriteWidth(chosen), 3) << utf8Name;
    freeSprite(chosen);

    // The start folder: the program's pictures are found below it.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    EXPECT_EQ(currentDirectory(), utf8Folder) << utf8Name;
    const s3d::Sprite below = loadSprite(currentDirectory() + "\\" + utf8Name + ".bmp", 5);
    EXPECT_NE(below, 0u) << utf8Name << ": " << lastLoadRefusal();
    freeSprite(below);

    // The folder of sys.ini, saved twice (made, then replaced) and read back.
    const std::string ini = currentDirectory() + "sys.ini";
    EXPECT_TRUE(replaceFileWhole(ini, "1\r\n2\r\n")) << utf8Name;
    EXPECT_TRUE(replaceFileWhole(ini, "3\r\n4\r\n")) << utf8Name;
    EXPECT_EQ(win32test::readSmallFile(folder + L"sys.ini"), "3\r\n4\r\n") << utf8Name;
    const s3d::FileHandle f = openFileForReading(ini);
    EXPECT_NE(f, 0u) << utf8Name;
    EXPECT_EQ(readLine(f), "3") << utf8Name;
    closeFile(f);
    SetCurrentDirectoryW(before.data());
    DeleteFileW((folder + L"sys.ini").c_str());
    DeleteFileW((folder + name + L".bmp").c_str());
    RemoveDirectoryW(folder.c_str());
  }
  resetCore();
  RemoveDirectoryW(root.c_str());
}

}  // namespace
