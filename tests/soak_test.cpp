// Long use and sudden death. The soak drives the whole program on the
// scripted window system with thousands of random commands (effects, loads
// of good, broken and missing pictures, cancelled requesters, keypad keys,
// saves) and checks after each one that no platform object leaked and that
// the state is what a model of the commands says. The kill test stops a
// process that saves again and again at random moments and checks that
// sys.ini always holds a pair that was saved whole.
//
// S3D_SOAK_STEPS and S3D_SOAK_SEED override the number of commands and the
// seed; under AddressSanitizer the default is smaller, as each step is slower.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app_support.h"
#include "decode_support.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"

#include "platform/core/sanitizers.h"

using namespace s3d;

using testsupport::ProgramTest;

namespace {

#ifdef S3D_UNDER_ASAN
constexpr unsigned kDefaultSteps = 800;
#else
constexpr unsigned kDefaultSteps = 3000;
#endif

unsigned fromEnvironment(const char* name, unsigned fallback) {
  const char* text = std::getenv(name);
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string savedText(std::int32_t a, std::int32_t b) { return intToText(a) + "\r\n" + intToText(b) + "\r\n"; }

// Leftover temporary files of sys.ini in the current folder.
int tempFilesBeside() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("."))
    n += e.path().filename().string().rfind("sys.ini.tmp", 0) == 0;
  return n;
}

// A picture the requester can answer with, and what loading it must give:
// its size, or 0 x 0 when it cannot be loaded ("Can not find").
struct Choice {
  std::string path;
  int width = 0, height = 0;
};

// What the commands so far must have left behind.
struct Model {
  std::int8_t effect = None;
  std::int32_t shiftA = 0, shiftB = 0;
  bool saved = false;
  std::int32_t savedA = 0, savedB = 0;
  Choice picture;
  std::size_t messages = 0;
};

using Soak = ProgramTest;

int nonZero(const std::vector<Handle>& handles) {
  return static_cast<int>(std::count_if(handles.begin(), handles.end(), [](Handle h) { return h != 0; }));
}

// Every live platform object is one the state knows of, and the state
// matches the model.
void checkStep(const Model& m, unsigned step) {
  SCOPED_TRACE("after step " + std::to_string(step));
  const int sprites = (app.pictureSprite != 0) + (app.rasterSprite != 0) + nonZero(app.columnSprites);
  const int quads = (app.pictureQuad != 0) + (app.rasterQuad != 0) + nonZero(app.columnQuads);
  ASSERT_EQ(liveSpriteCount(), sprites);
  ASSERT_EQ(liveQuadCount(), quads);
  ASSERT_EQ(liveFileCount(), 0);
  for (Sprite s : app.columnSprites) ASSERT_TRUE(s == 0 || isSprite(s));
  ASSERT_EQ(app.effectMode, m.effect);
  ASSERT_EQ(app.shiftA, m.shiftA);
  ASSERT_EQ(app.shiftB, m.shiftB);
  ASSERT_EQ(app.picturePath, m.picture.path);
  ASSERT_EQ(spriteWidth(app.pictureSprite), m.picture.width);
  ASSERT_EQ(spriteHeight(app.pictureSprite), m.picture.height);
  ASSERT_EQ(headless::messages().size(), m.messages);
  if (m.picture.width == 0) {
    ASSERT_EQ(headless::messages()[m.messages - 2].text.rfind("Can not find:\n" + m.picture.path +
                                                                  "\nProgram will continue\nReason: ", 0),
              0u);
  }
}

TEST_F(Soak, RandomCommandsLeakNothingAndKeepTheSavedShifts) {
  const unsigned steps = fromEnvironment("S3D_SOAK_STEPS", kDefaultSteps);
  const unsigned seed = fromEnvironment("S3D_SOAK_SEED", 20240611);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(steps) + " steps");
  std::mt19937 random(seed);

  enableJpegDecoder();
  enableTiffDecoder();
  enablePngDecoder();
  writeDemo(96, 64);
  writeRaster(1, 64, [](int, int y) { return y % 2 ? 0xFF00FFu : 0x00FF00u; });
  std::vector<Choice> good, bad;
  for (auto [w, h] : {std::pair{40, 30}, {121, 17}, {1, 1}, {900, 650}}) {
    const std::string p = path("good" + std::to_string(w) + ".bmp");
    ASSERT_TRUE(testsupport::writeBmp(p, w, h, testsupport::distinctPixel));
    good.push_back({p, w, h});
  }
  for (const char* fixture : {"png_rgb8_adam7.png", "jpeg_progressive.jpg", "tiff_lzw.tif"}) {
    const Bytes bytes = readFixture(fixture);
    const std::string p = path(fixture);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    const Sprite s = loadSprite(p, 5);
    ASSERT_NE(s, 0u) << fixture;
    good.push_back({p, spriteWidth(s), spriteHeight(s)});
    freeSprite(s);
    // The same picture cut inside its header cannot be loaded.
    std::ofstream(p + ".cut", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 12);
    bad.push_back({p + ".cut"});
  }
  for (const char* fixture : {"bmp_huge.bmp", "png_16385x1.png", "not_picture.txt"}) {
    const Bytes bytes = readFixture(fixture);
    std::ofstream(path(fixture), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
    bad.push_back({path(fixture)});
  }
  std::ofstream(path("empty.png")).close();
  std::filesystem::create_directory(path("folder.png"));
  for (const char* name : {"empty.png", "folder.png", "missing.png"}) bad.push_back({path(name)});
  for (const Choice& c : bad) ASSERT_EQ(loadSprite(c.path, 5), 0u) << c.path;

  Model m;
  m.picture = {demoPath(), 96, 64};
  const EffectMode effects[] = {NoS3D, AquaContur, DynamicVScan, OnePixVScan, VScanLine};
  int keypad[2] = {0, 0};  // the menu ids of the keypad keys +, -

  // The bound follows the work done, not the wall clock: processor time
  // for the steps taken so far, which a busy machine does not stretch. A
  // step that spins or a leak that slows each step down fails here, naming
  // the step; a hang that takes no processor time is ctest's to end.
  const std::clock_t cpuAtStart = std::clock();
#ifdef S3D_UNDER_ASAN
  // AddressSanitizer's checks make each step some five times dearer.
  constexpr double kCpuSecondsPerStep = 0.1, kCpuSecondsToStart = 10;
#else
  constexpr double kCpuSecondsPerStep = 0.02, kCpuSecondsToStart = 2;
#endif
  auto cpuSeconds = [&] { return static_cast<double>(std::clock() - cpuAtStart) / CLOCKS_PER_SEC; };

  // Each step checks the last command's outcome, then queues the next one
  // and itself again; the model is moved on as the command is queued.
  std::function<void(unsigned)> step = [&](unsigned i) {
    checkStep(m, i);
    if (!::testing::Test::HasFatalFailure() && cpuSeconds() > kCpuSecondsToStart + kCpuSecondsPerStep * i)
      ADD_FAILURE() << "step " << i << ": " << cpuSeconds() << " s of processor time, over the bound of "
                    << kCpuSecondsToStart + kCpuSecondsPerStep * i << " s";
    if (::testing::Test::HasFailure() || i == steps) {
      headless::queueClose();
      return;
    }
    auto loadFails = [&] { m.messages += 2; };  // "Can not find" and "Can not create gfx"
    switch (random() % 6) {
      case 0: {  // an effect: the current picture is loaded again
        m.effect = effects[random() % std::size(effects)];
        if (m.picture.width == 0) loadFails();
        headless::queueMenu(m.effect);
        break;
      }
      case 1: {  // a load: good, broken, missing, or cancelled
        const unsigned kind = random() % 3;
        if (kind < 2) {
          const std::vector<Choice>& from = kind == 0 ? good : bad;
          m.picture = from[random() % from.size()];
          if (m.picture.width == 0) loadFails();
          headless::queueRequesterAnswer(m.picture.path);
        }
        if (m.saved) m.shiftA = m.savedA, m.shiftB = m.savedB;  // every load reads sys.ini again
        headless::queueMenu(MenuLoadSourcePic);
        break;
      }
      case 2:
      case 3: {  // a keypad key, a few times
        for (unsigned n = 1 + random() % 8; n > 0; --n) {
          const bool up = random() % 2;
          const std::int32_t d = up ? 1 : -1;
          m.shiftA = static_cast<std::int32_t>(static_cast<std::uint32_t>(m.shiftA) + d);
          m.shiftB = static_cast<std::int32_t>(static_cast<std::uint32_t>(m.shiftB) + d);
          headless::queueMenu(keypad[up ? 0 : 1]);
        }
        break;
      }
      case 4: {  // save
        m.saved = true;
        m.savedA = m.shiftA, m.savedB = m.shiftB;
        headless::queueMenu(MenuSaveSystemStatus);
        break;
      }
      default:  // a frame or two of the effect with nothing to do
        headless::queueEvent(0);
        break;
    }
    headless::queueAction([&step, i] { step(i + 1); });
  };
  headless::queueAction([&] {
    for (const headless::Shortcut& s : headless::mainWindowState().shortcuts) {
      if (s.virtualKey == kVirtualKeyNumpadPlus) keypad[0] = s.menuId;
      if (s.virtualKey == kVirtualKeyNumpadMinus) keypad[1] = s.menuId;
    }
    ASSERT_NE(keypad[0], 0);
    ASSERT_NE(keypad[1], 0);
    step(0);
  });
  EXPECT_EQ(runProgram(), 0);

  EXPECT_EQ(liveSpriteCount(), 0);
  EXPECT_EQ(liveQuadCount(), 0);
  EXPECT_EQ(liveFileCount(), 0);
  ASSERT_TRUE(m.saved) << "the seed never saved";
  EXPECT_EQ(readFile("sys.ini"), savedText(m.savedA, m.savedB));
  app.shiftA = app.shiftB = 0;
  readSettings();
  EXPECT_EQ(app.shiftA, m.savedA);
  EXPECT_EQ(app.shiftB, m.savedB);
  EXPECT_EQ(tempFilesBeside(), 0);
}

// A child saves (n, -n) for n = 1, 2, 3, ... and reports each finished save
// through a pipe; once it has finished one to three, it is killed a random
// moment later, mid-save or between two. Many children in turn, each going
// on from what the file holds. After each kill sys.ini holds a whole pair,
// newer than before the child ran, and at most one temporary file (the
// killed save's) lies beside it: the next finished save removes it.
using KillWhileSaving = ProgramTest;

TEST_F(KillWhileSaving, SysIniAlwaysHoldsAWholeSavedPair) {
  constexpr int kKills = 150;
  std::mt19937 random(fromEnvironment("S3D_SOAK_SEED", 20240611));
  app.shiftA = app.shiftB = 0;
  saveSettings();
  std::int32_t last = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(20);  // never outlive a parent that failed to kill
      close(done[0]);
      fcntl(done[1], F_SETFL, O_NONBLOCK);  // a full pipe must not stop the saving
      readSettings();
      for (std::int32_t n = app.shiftA + 1;; ++n) {
        app.shiftA = n;
        app.shiftB = -n;
        saveSettings();
        [[maybe_unused]] const ssize_t sent = write(done[1], "s", 1);
      }
    }
    close(done[1]);
    char seen[3];
    const std::size_t wanted = 1 + random() % 3;
    std::size_t got = 0;
    while (got < wanted) {
      const ssize_t n = read(done[0], seen, wanted - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    usleep(static_cast<useconds_t>(random() % 3000));
    ::kill(child, SIGKILL);
    close(done[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, wanted) << "the saving child stopped on its own";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const std::string text = readFile("sys.ini");
    app.shiftA = app.shiftB = 12345;
    readSettings();
    const std::int32_t a = app.shiftA;
    ASSERT_EQ(text, savedText(a, -a)) << "a torn or missing sys.ini";
    ASSERT_GT(a, last) << "a finished save is missing, or an older pair came back";
    last = a;
    EXPECT_LE(tempFilesBeside(), 1);
  }
}

// What the next save removes: temporary files of sys.ini whose process is
// gone. Those of a live process, and names of another form, stay; the same
// whether that save makes sys.ini or replaces one.
TEST_F(KillWhileSaving, TheNextSaveRemovesOnlyTemporaryFilesOfEndedProcesses) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) std::_Exit(0);
  waitpid(ended, nullptr, 0);
  const std::string gone = std::to_string(ended);
  const std::string live = std::to_string(getppid());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"sys.ini.tmp-" + gone + "-0", true},
      {"sys.ini.tmp-" + gone + "-17", true},
      {"sys.ini.tmp-" + live + "-0", false},
      {"sys.ini.tmp-" + gone, false},
      {"sys.ini.tmp-" + gone + "-1x", false},
      {"sys.ini.tmp-x" + gone + "-0", false},
      {"other.ini.tmp-" + gone + "-0", false},
  };
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing sys.ini" : "no sys.ini yet");
    std::filesystem::remove("sys.ini");
    if (existing) std::ofstream("sys.ini") << savedText(1, 2);
    for (const Case& c : cases) std::ofstream(c.name) << "1\r\n";
    app.shiftA = 3;
    app.shiftB = 4;
    saveSettings();
    EXPECT_EQ(readFile("sys.ini"), savedText(3, 4));
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(c.name), !c.removed) << c.name;
  }
}

}  // namespace
