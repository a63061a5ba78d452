// s3dframes: renders what s3dtool would show, flip by flip, into PNG files.
// It runs the program's own start-up, menu command and effect renderer on
// the scripted window system, so the pictures are exactly the program's.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/shell.h"
#include "programs/s3dframes/options.h"
#include "platform/core/native_path.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/headless/headless.h"
#include "platform/timing.h"
#include "platform/windowing.h"
#include "render/effect_table.h"
#include "render/effects.h"
#include "programs/png_writer.h"

using namespace s3d;

namespace {

int effectMenuId(const std::string& name) {
  const EffectRow* effect = effectNamed(name);
  return effect ? effect->mode : 0;
}

// frame-NNN.png as framePath names it: three digits or more, no extra
// leading zero.
bool isFrameName(const std::string& name) {
  const std::string head = "frame-", tail = ".png";
  if (name.size() < head.size() + 3 + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  return digits.size() == 3 || digits[0] != '0';
}

// A path as the UTF-8 text the program's messages are in; c_str() is wide
// on Windows.
std::string pathText(const std::filesystem::path& p) {
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

// The output of an earlier run would mix with this one's: its files go
// first. Nothing else in the folder is touched.
bool removeEarlierOutput(const std::string& dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> earlier;
  for (std::filesystem::directory_iterator it(nativePath(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = pathText(it->path().filename());
    if ((name == "present.png" || isFrameName(name)) && !it->is_directory(ec)) earlier.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "s3dframes: cannot read %s: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  for (const std::filesystem::path& p : earlier) {
    if (!std::filesystem::remove(p, ec) && ec) {
      std::fprintf(stderr, "s3dframes: cannot remove %s: %s\n", pathText(p).c_str(), ec.message().c_str());
      return false;
    }
  }
  return true;
}

// The folder for the frames, made if missing, without an earlier run's.
bool makeOutputFolder(const std::string& dir) {
  std::error_code made;
  std::filesystem::create_directory(nativePath(dir), made);
  if (made) {
    std::fprintf(stderr, "s3dframes: cannot make %s: %s\n", dir.c_str(), made.message().c_str());
    return false;
  }
  return removeEarlierOutput(dir);
}

std::string framePath(const std::string& dir, long index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%03ld.png", index);
  return dir + "/" + name;
}

bool writeFrame(const headless::Frame& frame, const std::string& path) {
  if (writePngFile(openNativeFile(path, "wb"), frame.width, frame.height, frame.pixels.data())) return true;
  std::fprintf(stderr, "s3dframes: cannot write %s\n", path.c_str());
  return false;
}

// The clock of a run. Without a display nothing is watched, so nothing
// waits: each look at the clock moves it on 1 ms. With the simulated
// display each look moves it on one tick and a wait by its length, so the
// pacing and the refreshes keep their exact times; `refreshTicks` is then
// the whole number of ticks a refresh lasts.
Clock scriptedClock(int refreshHz, std::int64_t& refreshTicks) {
  static std::int64_t t = 0;
  if (refreshHz <= 0) {
    refreshTicks = 0;
    return Clock{[] { return t += 1000000; }, [](std::int64_t) {}, 1000000000};
  }
  // A whole number of ticks a refresh at every common rate (50, 60, 72,
  // 75, 90, 100, 120, 144, 240 Hz), and at any other by a multiple.
  const std::int64_t frequency = std::lcm(std::int64_t{7200000}, std::int64_t{refreshHz});
  refreshTicks = frequency / refreshHz;
  return Clock{[] { return t++; }, [](std::int64_t n) { t += n; }, frequency};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> effects;
  for (const EffectRow& e : effectTable()) effects.push_back(e.name);
  S3dframesOptions o;
  const CommandLineOutcome outcome = readS3dframesCommandLine(programArguments(argc, argv), effects, o);
  if (!outcome.run) {
    std::fprintf(outcome.exitCode == 0 ? stdout : stderr, "%s\n", outcome.text.c_str());
    return outcome.exitCode;
  }
  headless::Config config;
  config.desktopWidth = o.desktopWidth;
  config.desktopHeight = o.desktopHeight;
  config.echoMessages = true;  // what s3dtool shows in a box goes to stderr
  config.maxFrames = 2;        // written out after every call
  const Clock clock = scriptedClock(o.refreshHz, config.refreshTicks);
  headless::reset(config);
  if (o.seeded) seedRandom(o.seed);
  if (o.frameRate >= 0) setFrameRate(o.frameRate);
  setClock(clock);
  // On the scripted clock: every flip of the run, timed as the pacing saw it.
  std::string reason;
  if (!o.flipReport.empty() && !startFlipReport(o.flipReport, reason)) {
    std::fprintf(stderr, "s3dframes: flip report: %s\n", reason.c_str());
    return 1;
  }

  overridePicturePaths(o.picture, o.raster);
  startUp();
  app.shiftA = o.shiftA;
  app.shiftB = o.shiftB;

  headless::queueMenu(effectMenuId(o.effect));
  handleMenuCommand(pollWindowEvent());
  // A picture the program refused leaves a black window: nothing to write,
  // and the folder (with an earlier run's frames) is left as it was.
  bool ok = app.pictureQuad != 0;
  if (!ok) std::fprintf(stderr, "s3dframes: %s: no frames written\n", o.picture.c_str());
  ok = ok && makeOutputFolder(o.out) && writeFrame(headless::frames().back(), o.out + "/present.png");

  long index = 0;
  for (long call = 0; call < o.calls && ok; ++call) {
    const std::uint64_t before = headless::frameCount();
    renderEffect(app.effectMode);
    const std::uint64_t made = headless::frameCount() - before;
    const auto& frames = headless::frames();
    for (std::uint64_t k = 0; k < made && ok; ++k)
      ok = writeFrame(frames[frames.size() - made + k], framePath(o.out, index++));
  }

  shutDown();
  finishFlipReport();
  return ok ? 0 : 1;
}
