// Writes a flip report page of a made-up session on the simulated 60 Hz
// display, for the browser test and the picture in the README: a wait
// before the first effect, late flips and a menu opened on the way.
//
//   make_flip_page OUT.html     (and OUT.json beside it)
//
// The scripted clock never sleeps, so the run takes milliseconds however
// long the session it stands for.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/flip_report.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/timing.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

std::int64_t now = 0;

void halfFrames(int count) {
  for (int i = 0; i < count; ++i) {
    noteHalfFrame(i % 2);
    flipScreen(1);
  }
}

void pause(FlipPause kind, double seconds) {
  noteFlipPause(kind, true);
  now += static_cast<std::int64_t>(seconds * 1e6);
  noteFlipPause(kind, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_flip_page OUT.html\n");
    return 2;
  }
  resetCore();
  headless::Config config;
  config.refreshTicks = 16667;
  headless::reset(config);
  setClock(Clock{[] { return now++; }, [](std::int64_t n) { now += n; }, 1000000});
  const WindowId window = openWindow(0, 0, 64, 64, "flip page");
  if (!window || !openScreenInWindow(windowHandle(window), 0, 0, 64, 64, 0, 0, 0)) {
    std::fprintf(stderr, "make_flip_page: no screen\n");
    return 1;
  }
  std::string reason;
  if (!startFlipReport(argv[1], reason)) {
    std::fprintf(stderr, "make_flip_page: %s\n", reason.c_str());
    return 1;
  }
  flipScreen(1);  // the picture, shown plain
  pause(PauseNoEffect, 6.2);  // the user looks for an effect in the menu
  flipScreen(1);  // the effect shows the picture plain once
  halfFrames(60);
  headless::stallDisplay(1);  // odd: late, and the eyes swap
  halfFrames(70);
  headless::stallDisplay(2);  // even: late, the eyes stay as they were
  halfFrames(40);
  pause(PauseMenu, 1.5);
  halfFrames(60);
  headless::stallDisplay(1);
  halfFrames(40);
  finishFlipReport();
  return 0;
}
