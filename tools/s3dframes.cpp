// s3dframes: renders what s3dtool would show, flip by flip, into PNG files.
// It runs the program's own start-up, menu command and effect renderer on
// the scripted window system, so the pictures are exactly the program's.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/app_state.h"
#include "app/menu_commands.h"
#include "app/shell.h"
#include "platform/core/native_path.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/headless/headless.h"
#include "platform/timing.h"
#include "platform/windowing.h"
#include "render/effect_table.h"
#include "render/effects.h"
#include "tools/png_writer.h"

using namespace s3d;

namespace {

// The names come from effectNames() at run time, so the text keeps in step with the effects
// parseArguments() accepts. main() prints it under the reason when the arguments are bad.
std::string usage() {
  return "usage: s3dframes PICTURE --effect NAME [--raster FILE] [--shift-a N] [--shift-b N] "
         "[--seed N] [--calls K] [--desktop WxH] [--flip-report FILE] --out DIR | s3dframes --version  "
         "(NAME: " + effectNames() + ")";
}

// The defaults are what a run gets when an option is absent. A menuId of 0 means no effect chosen,
// which is how parseArguments() notices that --effect is missing.
struct Options {
  std::string picture, raster, out, flipReport;
  int menuId = 0;
  std::int32_t shiftA = 0, shiftB = 0;
  // Tells --seed 0 from no --seed at all; main() seeds the generator only when this is set.
  bool seeded = false;
  std::uint32_t seed = 0;
  long calls = 1;
  int desktopWidth = 1920, desktopHeight = 1080;
};

// Takes decimal text that must be a number to its end: "12x" stops at the x and is refused. `out`
// is written only on success, so a caller's default survives a bad value.
bool parseLong(const char* text, long min, long max, long& out) {
  if (!text || !*text) return false;
  // strtoll sets errno on overflow but never clears it, so an old error would make a good number
  // fail.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = static_cast<long>(v);
  return true;
}

// 0 stands for an unknown name, so an effect whose mode were 0 could not be chosen here.
int effectMenuId(const std::string& name) {
  const EffectRow* effect = effectNamed(name);
  return effect ? effect->mode : 0;
}

// Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" leaves "600x2", which
// parseLong() refuses. Neither side is stored unless both are good.
bool parseDesktop(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  long w = 0, h = 0;
  if (!parseLong(text.substr(0, x).c_str(), 1, 65535, w) || !parseLong(text.substr(x + 1).c_str(), 1, 65535, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Reads the arguments into `o`; on a bad one, false with `why` saying which
// argument is wrong and why.
bool parseArguments(const std::vector<std::string>& args, Options& o, std::string& why) {
  const std::size_t argc = args.size();
  bool haveOut = false;
  for (std::size_t i = 1; i < argc; ++i) {
    const std::string arg = args[i];
    // A lone "-" and an empty argument count as picture names; the empty one is then refused
    // below.
    const bool isOption = arg.size() > 1 && arg[0] == '-';
    if (!isOption) {
      if (!o.picture.empty()) {
        why = arg + ": only one picture can be given (the first was " + o.picture + ")";
        return false;
      }
      if (arg.empty()) {
        why = "the picture name is empty";
        return false;
      }
      o.picture = arg;
      continue;
    }
    // Checked before the value is looked for, so an unknown option in last place is called
    // unknown, not short of a value.
    const bool known = arg == "--effect" || arg == "--raster" || arg == "--out" || arg == "--shift-a" ||
                       arg == "--shift-b" || arg == "--seed" || arg == "--calls" || arg == "--desktop" ||
                       arg == "--flip-report";
    if (!known) {
      why = arg + ": unknown option";
      return false;
    }
    if (i + 1 >= argc) {
      why = arg + ": needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like, which lets --shift-a -5 work; it also
    // means --out --seed names a folder "--seed". An option given twice keeps its later value.
    const std::string value = args[++i];
    const std::string named = arg + " " + value + ": ";
    long n = 0;
    if (arg == "--effect") {
      o.menuId = effectMenuId(value);
      if (o.menuId == 0) why = named + "unknown effect";
    } else if (arg == "--raster") {
      o.raster = value;
    } else if (arg == "--out") {
      o.out = value;
      haveOut = true;
      if (value.empty()) why = arg + ": the folder name is empty";
    } else if (arg == "--shift-a" || arg == "--shift-b") {
      if (parseLong(value.c_str(), INT32_MIN, INT32_MAX, n))
        (arg == "--shift-a" ? o.shiftA : o.shiftB) = static_cast<std::int32_t>(n);
      else
        why = named + "not a whole number from -2147483648 to 2147483647";
    } else if (arg == "--seed") {
      o.seeded = parseLong(value.c_str(), 0, UINT32_MAX, n);
      o.seed = static_cast<std::uint32_t>(n);
      if (!o.seeded) why = named + "not a whole number from 0 to 4294967295";
    } else if (arg == "--calls") {
      if (parseLong(value.c_str(), 0, 100000, n)) o.calls = n;
      else why = named + "not a whole number from 0 to 100000";
    } else if (arg == "--desktop") {
      if (!parseDesktop(value, o.desktopWidth, o.desktopHeight))
        why = named + "not WIDTHxHEIGHT with sides from 1 to 65535";
    } else if (arg == "--flip-report") {
      o.flipReport = value;
      if (value.empty()) why = arg + ": the file name is empty";
    }
    // `why` doubles as the failure flag, so the caller must pass it in empty.
    if (!why.empty()) return false;
  }
  if (o.picture.empty()) why = "no picture given";
  else if (o.menuId == 0) why = "--effect is missing";
  else if (!haveOut) why = "--out is missing";
  return why.empty();
}

// frame-NNN.png as framePath names it: three digits or more, no extra
// leading zero.
bool isFrameName(const std::string& name) {
  const std::string head = "frame-", tail = ".png";
  // The length check comes first: 6 + 3 + 4 = 13 characters at least, so head and tail cannot
  // overlap and three digits or more remain.
  if (name.size() < head.size() + 3 + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // Accepts frame-007.png and frame-1000.png but not frame-0100.png, which framePath() never
  // produces.
  return digits.size() == 3 || digits[0] != '0';
}

// A path as the UTF-8 text the program's messages are in; c_str() is wide
// on Windows.
std::string pathText(const std::filesystem::path& p) {
  // u8string() yields char8_t in C++20, which does not convert to std::string, so the units are
  // copied one by one.
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

// The output of an earlier run would mix with this one's: its files go
// first. Nothing else in the folder is touched.
bool removeEarlierOutput(const std::string& dir) {
  std::error_code ec;
  // Names are gathered first and removed afterwards, since whether a directory iterator notices
  // removals during the walk is unspecified.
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
    // remove() also returns false for a file already gone; only a set error code counts as
    // failure.
    if (!std::filesystem::remove(p, ec) && ec) {
      std::fprintf(stderr, "s3dframes: cannot remove %s: %s\n", pathText(p).c_str(), ec.message().c_str());
      return false;
    }
  }
  return true;
}

// Pads to three digits and grows beyond: 7 gives frame-007.png, 1000 gives frame-1000.png.
// isFrameName() must match any change here, or old frames stay behind.
std::string framePath(const std::string& dir, long index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%03ld.png", index);
  return dir + "/" + name;
}

bool writeFrame(const headless::Frame& frame, const std::string& path) {
  // writePngFile() returns false for a null file and closes an open one, so a failed open needs no
  // check here and nothing is left to close.
  if (writePngFile(openNativeFile(path, "wb"), frame.width, frame.height, frame.pixels.data())) return true;
  std::fprintf(stderr, "s3dframes: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = programArguments(argc, argv);
  if (args.size() == 2 && args[1] == "--version") {
    std::printf("s3dframes %s\n", S3D_VERSION);
    return 0;
  }
  Options o;
  std::string why;
  if (!parseArguments(args, o, why)) {
    std::fprintf(stderr, "s3dframes: %s\n%s\n", why.c_str(), usage().c_str());
    return 2;
  }
  std::error_code made;
  // Makes one level only: the parent must exist. A folder already there is no error.
  std::filesystem::create_directory(nativePath(o.out), made);
  if (made) {
    std::fprintf(stderr, "s3dframes: cannot make %s: %s\n", o.out.c_str(), made.message().c_str());
    return 1;
  }
  if (!removeEarlierOutput(o.out)) return 1;

  headless::Config config;
  config.desktopWidth = o.desktopWidth;
  config.desktopHeight = o.desktopHeight;
  config.echoMessages = true;  // what s3dtool shows in a box goes to stderr
  config.maxFrames = 2;        // written out after every call
  headless::reset(config);
  if (o.seeded) seedRandom(o.seed);
  // Never wait for the display: the frames are written, not watched.
  setClock(Clock{[] {
                   // Time moves one fixed step per reading, so it depends on how often the clock
                   // is read, not on the machine's speed.
                   static std::int64_t t = 0;
                   return t += 1000000;
                 },
                 [](std::int64_t) {}, 1000000000});
  // On the scripted clock: every flip of the run, timed as the pacing saw it.
  std::string reason;
  if (!o.flipReport.empty() && !startFlipReport(o.flipReport, reason)) {
    std::fprintf(stderr, "s3dframes: flip report: %s\n", reason.c_str());
    return 1;
  }

  overridePicturePaths(o.picture, o.raster);
  startUp();
  // Set before the menu command, so the shifts are in place for it and for every renderEffect()
  // call.
  app.shiftA = o.shiftA;
  app.shiftB = o.shiftB;

  // The command goes in as a window event and comes out through pollWindowEvent().
  headless::queueMenu(o.menuId);
  handleMenuCommand(pollWindowEvent());
  // The picture after the menu command and before any effect call; with --calls 0 it is the only
  // one written.
  bool ok = writeFrame(headless::frames().back(), o.out + "/present.png");

  // Runs on across calls: two calls of two frames each give frame-000 to frame-003.
  long index = 0;
  for (long call = 0; call < o.calls && ok; ++call) {
    // The running count tells how many frames this call added; the list's size cannot, as it holds
    // only the latest.
    const std::uint64_t before = headless::frameCount();
    renderEffect(app.effectMode);
    const std::uint64_t made = headless::frameCount() - before;
    const auto& frames = headless::frames();
    // Writes the newest `made` frames, oldest first: with 2 held and 1 made, the index is 2 - 1 +
    // 0 = 1. `made` must not exceed the number held.
    for (std::uint64_t k = 0; k < made && ok; ++k)
      ok = writeFrame(frames[frames.size() - made + k], framePath(o.out, index++));
  }

  // Reached after a failed write too, as `ok` only ends the loops.
  shutDown();
  finishFlipReport();
  return ok ? 0 : 1;
}
