// What a user sees of s3dtool.exe's words: it is a GUI program, which
// Windows gives no console. Started from a console (as a command prompt
// starts it, without handing it any handles) the usage (/? and --help, as
// information), why a command line is refused, the version, the
// problems met later and the flip report's summary go to that console;
// started with a pipe, into the pipe; started from the desktop, the usage
// and the version show in a box. A picture named in any script, given on
// the command line, is the picture shown; and s3dframes names a file it
// cannot remove by its path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/utf8_win32.h"
#include "platform/win32/win32_windows.h"
#include "tests/win32/win32_test_support.h"

namespace {

constexpr char kBoxChild[] = "S3D_USAGE_BOX_CHILD";
constexpr char kUsage[] = "usage: s3dtool [OPTIONS] [--] [PICTURE]";

// Refused command lines: the first line of what the program says, then the
// usage line.
struct Refused {
  const char* argument;
  const char* why;
};
const Refused kRefused[] = {
    {"--bogus", "s3dtool: --bogus: unknown option (a picture whose name begins with - goes after --)"},
    {"--flip-report", "s3dtool: --flip-report: 1 required FILE missing"},
};

// What a box shows for an argument (its start), and the exit code after
// OK: 0 for the usage asked for, as for the version.
struct Boxed {
  const char* argument;
  std::string text;
  DWORD code;
};
const Boxed kBoxed[] = {
    {"--bogus", std::string(kRefused[0].why) + "\n" + kUsage, 2},
    {"/?", std::string(kUsage) + "\n", 0},
    {"--help", std::string(kUsage) + "\n", 0},
    {"--version", std::string("s3dtool ") + S3D_VERSION, 0},
};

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
    if (ReadConsoleOutputCharacterW(out, chars.data(), cells, COORD{0, 0}, &got)) {
      // Row by row without the blanks that fill them; a full row goes on
      // in the next, as a long line wraps.
      const std::size_t width = static_cast<std::size_t>(info.dwSize.X);
      std::wstring rows;
      for (std::size_t at = 0; width && at < got; at += width) {
        std::wstring row(chars.data() + at, std::min<std::size_t>(width, got - at));
        const bool full = row.size() == width && row.back() != L' ';
        row.erase(row.find_last_not_of(L' ') + 1);
        rows += row;
        if (!full && !row.empty()) rows += L'\n';
      }
      text = narrow(rows);
    }
  }
  CloseHandle(out);
  return text;
}

TEST(Win32StartupWords, UsageGoesToTheConsoleTheProgramWasStartedFrom) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  // A console of our own, empty, that the started program can attach to.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  for (const Refused& refused : kRefused) {
    const char* argument = refused.argument;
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
    // The console wraps a long line, so the reason's start and the usage
    // line are looked for each on its own.
    const std::string text = consoleText();
    EXPECT_NE(text.find(std::string(refused.why).substr(0, 40)), std::string::npos) << text;
    EXPECT_NE(text.find(kUsage), std::string::npos) << text;
  }
  FreeConsole();
}

// The child, started without a console by the test below: starts the tool,
// reads the box it shows and presses OK; the box and the exit code are
// those of the argument's row.
TEST(Win32StartupWords, BoxChildSeesTheUsageInABox) {
  if (!std::getenv(kBoxChild)) GTEST_SKIP() << "run by UsageAndVersionShowInABoxWithoutAConsole";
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
        wchar_t buf[2048] = {};
        GetDlgItemTextW(box, 0xFFFF, buf, 2048);
        text = narrow(buf);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        break;
      }
    }
    if (WaitForSingleObject(tool.hProcess, 10) == WAIT_OBJECT_0) break;
  }
  for (const Boxed& row : kBoxed) {
    if (std::string(row.argument) != argument) continue;
    EXPECT_EQ(endOf(tool), row.code);
    EXPECT_EQ(text.rfind(row.text, 0), 0u) << text;
    return;
  }
  ADD_FAILURE() << "no row for " << argument;
  endOf(tool);
}

TEST(Win32StartupWords, UsageAndVersionShowInABoxWithoutAConsole) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  const std::wstring self = win32test::ownProgramPath();
  ASSERT_FALSE(self.empty());
  for (const Boxed& row : kBoxed) {
    const char* argument = row.argument;
    ASSERT_TRUE(SetEnvironmentVariableA(kBoxChild, argument));
    std::wstring command = L"\"" + self +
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

// ---- The tool started as a user starts it, driven until it ends ----

// Where the started tool's standard handles go: nowhere, from this test's
// console (as a command prompt starts a GUI program), or into one pipe for
// both standard output and standard error (as a script captures them).
enum class Starter { Console, Pipe };

const char* starterName(Starter starter) { return starter == Starter::Console ? "console" : "pipe"; }

// What a run of the tool showed.
struct ToolRun {
  DWORD code = 99;
  std::string output;                // what reached the console or the pipe
  std::vector<std::string> boxes;    // the text of each box, answered with OK
  std::vector<std::string> titles;   // the main window's titles, as seen
};

// This test's own console, emptied, for a started tool to attach to.
bool emptyConsole() {
  if (!GetConsoleWindow() && !AllocConsole()) return false;
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out, &info);
  DWORD written = 0;
  FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y, COORD{0, 0}, &written);
  SetConsoleCursorPosition(out, COORD{0, 0});
  CloseHandle(out);
  return true;
}

std::wstring windowText(HWND window) {
  wchar_t buf[512] = {};
  GetWindowTextW(window, buf, 512);
  return buf;
}

std::wstring className(HWND window) {
  wchar_t buf[64] = {};
  GetClassNameW(window, buf, 64);
  return buf;
}

// The visible top-level windows of the process.
std::vector<HWND> windowsOf(DWORD process) {
  struct Search {
    DWORD process;
    std::vector<HWND> found;
  } search{process, {}};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->process && IsWindowVisible(window)) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Starts the program (s3dtool.exe unless given) with the command-line
// arguments in the folder `cwd`,
// answers every box it shows with OK, and closes its main window once the
// title holds `closeAt` and no box is up (with an empty `closeAt` the tool
// is expected to end by itself). At most a minute; then it is ended.
ToolRun runTool(Starter starter, const std::wstring& arguments, const std::wstring& cwd, const std::string& closeAt,
                const char* program = S3D_TOOL_EXE) {
  ToolRun run;
  std::wstring command = L"\"" + widen(program) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (starter == Starter::Pipe) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    startup.hStdOutput = startup.hStdError = writeEnd;
  } else if (!emptyConsole()) {
    return run;
  }
  PROCESS_INFORMATION tool{};
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, starter == Starter::Pipe, 0, nullptr,
                                      cwd.c_str(), &startup, &tool) != 0;
  if (writeEnd) CloseHandle(writeEnd);
  // The pipe is read while the tool runs, so it never waits on a full pipe.
  std::thread reader;
  if (readEnd) {
    reader = std::thread([&run, readEnd] {
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) run.output.append(buf, got);
    });
  }
  if (started) {
    std::set<HWND> answered;
    bool closed = false;
    for (int i = 0; i < 6000 && WaitForSingleObject(tool.hProcess, 10) == WAIT_TIMEOUT; ++i) {
      const std::vector<HWND> windows = windowsOf(tool.dwProcessId);
      bool boxUp = false;
      for (HWND w : windows) {
        if (className(w) != L"#32770") continue;
        boxUp = true;
        if (!answered.insert(w).second) continue;
        wchar_t text[1024] = {};
        GetDlgItemTextW(w, 0xFFFF, text, 1024);
        run.boxes.push_back(narrow(text));
        PostMessageW(w, WM_COMMAND, IDOK, 0);
      }
      for (HWND w : windows) {
        if (className(w) != L"S3DWindow") continue;
        const std::string title = narrow(windowText(w));
        if (run.titles.empty() || run.titles.back() != title) run.titles.push_back(title);
        if (!closed && !boxUp && !closeAt.empty() && title.find(closeAt) != std::string::npos) {
          PostMessageW(w, WM_CLOSE, 0, 0);
          closed = true;
        }
      }
    }
    run.code = endOf(tool);
  }
  if (reader.joinable()) reader.join();
  if (readEnd) CloseHandle(readEnd);
  if (starter == Starter::Console) run.output = consoleText();
  return run;
}

// A folder of the test's own under the system's temporary folder, removed
// at the end; names in it are UTF-8.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    dir = std::filesystem::path(temp) / (L"s3d-words-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::wstring path(const std::string& name) const { return (dir / widen(name)).wstring(); }
};

// The folder that holds TESTGFX/, where the tool finds its pictures.
std::wstring sourceFolder() {
  std::wstring folder = widen(S3D_SOURCE_DIR);
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  return folder;
}

// A 24-bit BMP of w x h pixels in a colour ramp, written through the wide
// file functions, so the name reaches the disk as given.
bool writeBmp(const std::wstring& path, int w, int h) {
  const int stride = (w * 3 + 3) / 4 * 4;
  const std::uint32_t pixels = static_cast<std::uint32_t>(stride * h), size = 54 + pixels;
  std::vector<unsigned char> file(size, 0);
  auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(w), 4);
  put(22, static_cast<std::uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixels, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &file[54 + y * stride + x * 3];
      p[0] = static_cast<unsigned char>(x * 6);
      p[1] = static_cast<unsigned char>(y * 8);
      p[2] = 0x80;
    }
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(out, file.data(), size, &written, nullptr) && written == size;
  CloseHandle(out);
  return ok;
}

bool hasLineStarting(const std::string& text, const std::string& start) {
  for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ') return true;
  return false;
}

const Starter kStarters[] = {Starter::Console, Starter::Pipe};

// The version and the usage (/? as Windows users ask, --help): information,
// on the console or pipe, exit 0, no box.
TEST(Win32StartupWords, VersionAndUsageReachTheConsoleOrPipeItWasStartedWith) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  const struct {
    const wchar_t* argument;
    std::string line;
  } rows[] = {{L"--version", std::string("s3dtool ") + S3D_VERSION}, {L"/?", kUsage}, {L"--help", kUsage}};
  for (const auto& row : rows)
    for (Starter starter : kStarters) {
      const ToolRun run = runTool(starter, row.argument, sourceFolder(), "");
      EXPECT_EQ(run.code, 0u) << starterName(starter);
      EXPECT_TRUE(run.boxes.empty()) << starterName(starter) << ": " << run.boxes.front();
      EXPECT_TRUE(hasLineStarting(run.output, row.line)) << starterName(starter) << ": " << run.output;
    }
  FreeConsole();
}

// Lines written while the program runs, long after start-up: the problem
// with a picture given that is not there, and, at the end, the flip
// report's summary.
TEST(Win32StartupWords, LaterLinesReachTheConsoleOrPipeItWasStartedWith) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  Scratch scratch;
  const std::string missing = narrow(scratch.path("missing.png"));
  const std::wstring report = scratch.path("flips.json");
  for (Starter starter : kStarters) {
    std::filesystem::remove(report);
    const ToolRun run = runTool(starter, L"--flip-report \"" + report + L"\" \"" + widen(missing) + L"\"",
                                sourceFolder(), "no picture");
    EXPECT_EQ(run.code, 0u) << starterName(starter);
    ASSERT_FALSE(run.boxes.empty()) << starterName(starter);
    // The box's own lines, then why, for a user who sees no console.
    EXPECT_EQ(run.boxes.front(), "Can not find:\n" + missing + "\nProgram will continue\nReason: no such file");
    EXPECT_TRUE(hasLineStarting(run.output, "s3dtool: " + missing + ": ")) << starterName(starter) << ": "
                                                                            << run.output;
    // The summary line: the verdict, then the details.
    EXPECT_NE(run.output.find(" Details: flips "), std::string::npos) << starterName(starter) << ": " << run.output;
    EXPECT_TRUE(std::filesystem::exists(report)) << starterName(starter);
  }
  FreeConsole();
}

// The whole way from the command line to the window: each picture under a
// name and folder of its own loads and names the window. (s3dtool.exe asks
// for UTF-8 as its code page, which Wine honours as Windows does from 10
// 1903 on; the arguments on older Windows are program_arguments_test's.)
TEST(Win32StartupWords, PictureNamedInAnyScriptIsShown) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  const struct {
    const char* folder;  // below the scratch folder; may be empty
    const char* name;
  } kPictures[] = {
      {"", "картинка.bmp"},
      {"Jörg", "bild-ä.bmp"},
      {"写真 フォルダ", "画像.bmp"},
      {"Ünïcödé ñ", "ŝpàcé ø 🖼.bmp"},
  };
  Scratch scratch;
  for (const auto& row : kPictures) {
    const std::string folder = row.folder;
    const std::wstring dir = folder.empty() ? scratch.dir.wstring() : scratch.path(folder);
    std::filesystem::create_directories(dir);
    const std::wstring picture = dir + L"\\" + widen(row.name);
    ASSERT_TRUE(writeBmp(picture, 40, 30)) << row.name;
    const ToolRun run = runTool(Starter::Pipe, L"\"" + picture + L"\"", sourceFolder(), row.name);
    EXPECT_EQ(run.code, 0u) << row.name;
    EXPECT_TRUE(run.boxes.empty()) << row.name << ": " << run.boxes.front();
    const bool named = !run.titles.empty() && run.titles.back().find(row.name) != std::string::npos;
    EXPECT_TRUE(named) << row.name << ": " << (run.titles.empty() ? "no window" : run.titles.back());
  }
}

// The program as the zip holds it (TESTGFX beside s3dtool.exe), started
// from another folder, a folder without TESTGFX: it shows the demonstration
// picture from its own folder, with no box.
TEST(Win32StartupWords, StartedFromAnotherFolderShowsItsOwnPictures) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  Scratch scratch;
  const std::filesystem::path unpacked = scratch.dir / L"s3dtool-unpacked";
  const std::filesystem::path elsewhere = scratch.dir / L"somewhere else";
  std::filesystem::create_directories(unpacked);
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(widen(S3D_TOOL_EXE), unpacked / L"s3dtool.exe");
  std::filesystem::copy(sourceFolder() + L"\\TESTGFX", unpacked / L"TESTGFX",
                        std::filesystem::copy_options::recursive);
  const std::string program = narrow((unpacked / L"s3dtool.exe").wstring());
  const ToolRun run = runTool(Starter::Pipe, L"", elsewhere.wstring(), "XXXDEMO.png", program.c_str());
  EXPECT_EQ(run.code, 0u);
  EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
  const bool shown = !run.titles.empty() && run.titles.back().find("XXXDEMO.png") != std::string::npos;
  EXPECT_TRUE(shown) << (run.titles.empty() ? "no window" : run.titles.back()) << "\n" << run.output;
  // Nothing was written in the folder it was started in.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// s3dframes names a file it cannot remove by its UTF-8 path, not by the
// first letter of its wide form.
TEST(Win32StartupWords, FramesToolNamesAFileItCannotRemove) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  Scratch scratch;
  const std::wstring out = scratch.path("frames");
  std::filesystem::create_directories(out);
  const std::wstring earlier = out + L"\\present.png";
  // Held open without leave to delete, as an image viewer holds it.
  const HANDLE held = CreateFileW(earlier.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ToolRun run = runTool(Starter::Pipe,
                              L"\"" + sourceFolder() + L"\\TESTGFX\\XXXDEMO.png\" --effect no-s3d --out \"" + out + L"\"",
                              sourceFolder(), "", S3D_FRAMES_EXE);
  CloseHandle(held);
  EXPECT_EQ(run.code, 1u);
  EXPECT_TRUE(hasLineStarting(run.output, "s3dframes: cannot remove " + narrow(earlier) + ": ")) << run.output;
}

// s3dframes takes its arguments as UTF-8 too: it has no manifest asking for
// UTF-8 as its code page, so main's argv would carry none of these letters.
TEST(Win32StartupWords, FramesToolTakesAPictureAndFolderInAnyScript) {
  if (std::getenv(kBoxChild)) GTEST_SKIP() << "the box child";
  const struct {
    const char* folder;
    const char* picture;
    const char* out;
  } kRuns[] = {
      {"Jörg", "bild-ä.bmp", "Ausgabe ü"},
      {"папка", "картинка.bmp", "кадры"},
      {"写真", "画像 🖼.bmp", "出力"},
  };
  Scratch scratch;
  for (const auto& row : kRuns) {
    const std::wstring dir = scratch.path(row.folder);
    std::filesystem::create_directories(dir);
    const std::wstring picture = dir + L"\\" + widen(row.picture);
    const std::wstring out = dir + L"\\" + widen(row.out);
    ASSERT_TRUE(writeBmp(picture, 40, 30)) << row.picture;
    const ToolRun run = runTool(Starter::Pipe, L"\"" + picture + L"\" --effect no-s3d --out \"" + out + L"\"",
                                sourceFolder(), "", S3D_FRAMES_EXE);
    EXPECT_EQ(run.code, 0u) << row.picture << ": " << run.output;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(out) / L"present.png")) << row.out;
  }
}

}  // namespace
