// Qt window system: the refresh counter behind a flip. With a GLX context
// that offers GLX_OML_sync_control, glXGetSyncValuesOML gives the display's
// refresh counter (msc), the time it last moved (ust, microseconds) and the
// count of completed swaps (sbc). Xvfb's GLX offers the extension without a
// vertical blank behind it, so the counter is trusted only once it has been
// seen to move at a display-like rate; until then, and for good when it
// never does, flips carry no refresh and the report uses return times.
// The GLX calls are looked up at run time: no GLX header (its X11 types
// collide with ours) and no link-time dependency beyond Qt's own.
#include <dlfcn.h>

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/flip_timing.h"
#include "platform/qt/present_sync.h"
#include "platform/timing.h"

namespace {

using GetCurrentDisplay = void* (*)();
using GetCurrentDrawable = unsigned long (*)();
using QueryExtensionsString = const char* (*)(void*, int);
using GetProcAddress = void (*(*)(const unsigned char*))();
using GetSyncValues = int (*)(void*, unsigned long, std::int64_t*, std::int64_t*, std::int64_t*);
using DefaultScreen = int (*)(void*);

// The counter counts as moving once it has advanced over at least this long.
constexpr std::int64_t kTrustAfterMicroseconds = 250000;
// Flips without a move before the counter is given up.
constexpr int kGiveUpAfterFlips = 120;
// A display refreshes between 10 and 500 times a second.
constexpr double kMinPeriodUs = 2000, kMaxPeriodUs = 100000;

struct Sample {
  std::uint64_t flip = 0;
  std::int64_t ust = 0, msc = 0;
};

struct Counter {
  bool looked = false, usable = false, trusted = false;
  GetCurrentDisplay currentDisplay = nullptr;
  GetCurrentDrawable currentDrawable = nullptr;
  GetSyncValues syncValues = nullptr;
  std::int64_t lastSbc = -1;
  Sample first;
  bool haveFirst = false;
  int flipsWithoutMove = 0;
  std::array<Sample, kFlipStatisticsWindow> backlog{};  // since the first sample, until trusted
  std::size_t backlogCount = 0;
} counter;

void* symbol(void* library, const char* name) {
  void* s = library ? dlsym(library, name) : nullptr;
  return s ? s : dlsym(RTLD_DEFAULT, name);
}

bool hasExtension(const char* list, const char* name) {
  const std::size_t n = std::strlen(name);
  for (const char* p = list; p && (p = std::strstr(p, name)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

void lookUp() {
  counter.looked = true;
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!gl) gl = dlopen("libGLX.so.0", RTLD_NOW | RTLD_NOLOAD);
  counter.currentDisplay = reinterpret_cast<GetCurrentDisplay>(symbol(gl, "glXGetCurrentDisplay"));
  counter.currentDrawable = reinterpret_cast<GetCurrentDrawable>(symbol(gl, "glXGetCurrentDrawable"));
  const auto query = reinterpret_cast<QueryExtensionsString>(symbol(gl, "glXQueryExtensionsString"));
  const auto procAddress = reinterpret_cast<GetProcAddress>(symbol(gl, "glXGetProcAddressARB"));
  const auto defaultScreen = reinterpret_cast<DefaultScreen>(symbol(nullptr, "XDefaultScreen"));
  if (!counter.currentDisplay || !counter.currentDrawable || !query || !procAddress) return;
  void* display = counter.currentDisplay();  // null under EGL: no GLX context
  if (!display) return;
  const char* extensions = query(display, defaultScreen ? defaultScreen(display) : 0);
  if (!hasExtension(extensions, "GLX_OML_sync_control")) return;
  counter.syncValues =
      reinterpret_cast<GetSyncValues>(procAddress(reinterpret_cast<const unsigned char*>("glXGetSyncValuesOML")));
  counter.usable = counter.syncValues != nullptr;
}

// ust in clock ticks where ust is the monotonic clock the core's clock
// reads (it is on Linux); 0 where it plainly is not.
std::int64_t ustTicks(std::int64_t ust) {
  const std::int64_t frequency = clockFrequency();
  const auto ticks = static_cast<std::int64_t>(static_cast<double>(ust) * (static_cast<double>(frequency) / 1e6));
  const std::int64_t off = ticks - clockNow();
  return off > -frequency && off < frequency ? ticks : 0;
}

void hand(const Sample& s) {
  noteDisplayStatistics({s.flip, static_cast<std::uint64_t>(s.msc), ustTicks(s.ust)});
}

}  // namespace

void qtNoteSwapCounter() {
  if (!counter.looked) lookUp();
  if (!counter.usable) return;
  void* display = counter.currentDisplay();
  const unsigned long drawable = counter.currentDrawable();
  std::int64_t ust = 0, msc = 0, sbc = 0;
  if (!display || !drawable || !counter.syncValues(display, drawable, &ust, &msc, &sbc)) return;
  // Only a swap that has completed has landed on a refresh.
  if (sbc == counter.lastSbc) return;
  counter.lastSbc = sbc;
  const Sample now{currentFlipNumber(), ust, msc};
  if (counter.trusted) {
    hand(now);
  } else {
    if (!counter.haveFirst) {
      counter.first = now;
      counter.haveFirst = true;
    }
    counter.backlog[counter.backlogCount++ % counter.backlog.size()] = now;
    const std::int64_t refreshes = msc - counter.first.msc, us = ust - counter.first.ust;
    if (refreshes <= 0 || us <= 0) {
      if (++counter.flipsWithoutMove > kGiveUpAfterFlips) counter.usable = false;
      return;
    }
    const double period = static_cast<double>(us) / static_cast<double>(refreshes);
    if (us < kTrustAfterMicroseconds) return;
    if (period < kMinPeriodUs || period > kMaxPeriodUs) {
      counter.usable = false;
      return;
    }
    counter.trusted = true;
    const std::size_t kept = std::min(counter.backlogCount, counter.backlog.size());
    for (std::size_t i = counter.backlogCount - kept; i < counter.backlogCount; ++i)
      hand(counter.backlog[i % counter.backlog.size()]);
  }
  const std::int64_t refreshes = msc - counter.first.msc, us = ust - counter.first.ust;
  if (refreshes > 0 && us > 0) noteRefreshPeriod(static_cast<double>(us) / 1e6 / static_cast<double>(refreshes),
                                                 RefreshSource::Counter);
}

void qtNoteScreenRate(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  const double hz = screen ? screen->refreshRate() : 0;
  if (hz > 1) noteRefreshPeriod(1.0 / hz, RefreshSource::System);
}
