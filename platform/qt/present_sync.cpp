// Qt window system: the refresh counter behind a flip. With a GLX context
// that offers GLX_OML_sync_control, glXGetSyncValuesOML gives the display's
// refresh counter (msc), the time it last moved (ust, microseconds) and the
// count of completed swaps (sbc); read right after a flip's swap, whose
// return with swap interval 1 follows the vertical blank it waited for, it
// names the refresh the flip landed on. Xvfb may offer the extension
// without a vertical blank behind it, so the counter is trusted only once
// it has been seen to move at a display's rate (watchCounter); until then,
// and for good when it never does, flips carry no refresh and the report
// uses return times. The GLX calls are looked up at run time: no GLX
// header (its X11 types collide with ours) and no link-time dependency
// beyond Qt's own.
#include <dlfcn.h>

#include <QScreen>
#include <QWidget>
#include <cstdint>
#include <cstring>

#include "platform/flip_timing.h"
#include "platform/qt/present_sync.h"
#include "platform/timing.h"

using namespace s3d;

namespace {

using GetCurrentDisplay = void* (*)();
using GetCurrentDrawable = unsigned long (*)();
using QueryExtensionsString = const char* (*)(void*, int);
using GetProcAddress = void (*(*)(const unsigned char*))();
using GetSyncValues = int (*)(void*, unsigned long, std::int64_t*, std::int64_t*, std::int64_t*);
using DefaultScreen = int (*)(void*);

constexpr std::int64_t kTrustAfterMicroseconds = 250000;
constexpr int kGiveUpAfterFlips = 120;
constexpr double kMinPeriodUs = 2000, kMaxPeriodUs = 100000;

struct Glx {
  bool looked = false, usable = false;
  GetCurrentDisplay currentDisplay = nullptr;
  GetCurrentDrawable currentDrawable = nullptr;
  GetSyncValues syncValues = nullptr;
} glx;

CounterWatch watch;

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
  glx.looked = true;
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!gl) gl = dlopen("libGLX.so.0", RTLD_NOW | RTLD_NOLOAD);
  glx.currentDisplay = reinterpret_cast<GetCurrentDisplay>(symbol(gl, "glXGetCurrentDisplay"));
  glx.currentDrawable = reinterpret_cast<GetCurrentDrawable>(symbol(gl, "glXGetCurrentDrawable"));
  const auto query = reinterpret_cast<QueryExtensionsString>(symbol(gl, "glXQueryExtensionsString"));
  const auto procAddress = reinterpret_cast<GetProcAddress>(symbol(gl, "glXGetProcAddressARB"));
  const auto defaultScreen = reinterpret_cast<DefaultScreen>(symbol(nullptr, "XDefaultScreen"));
  if (!glx.currentDisplay || !glx.currentDrawable || !query || !procAddress) return;
  void* display = glx.currentDisplay();  // none under EGL: no GLX context
  if (!display) return;
  // What client and server both support, not what the library alone offers.
  const char* extensions = query(display, defaultScreen ? defaultScreen(display) : 0);
  if (!hasExtension(extensions, "GLX_OML_sync_control")) return;
  glx.syncValues =
      reinterpret_cast<GetSyncValues>(procAddress(reinterpret_cast<const unsigned char*>("glXGetSyncValuesOML")));
  glx.usable = glx.syncValues != nullptr;
}

// ust in clock ticks where ust is the monotonic clock the core's clock
// reads (it is on Linux); 0 where it plainly is not.
std::int64_t ustTicks(std::int64_t ust) {
  const std::int64_t frequency = clockFrequency();
  const auto ticks = static_cast<std::int64_t>(static_cast<double>(ust) * (static_cast<double>(frequency) / 1e6));
  const std::int64_t off = ticks - clockNow();
  return off > -frequency && off < frequency ? ticks : 0;
}

}  // namespace

std::size_t watchCounter(CounterWatch& w, const CounterReading& r, CounterReading* out, double* periodSeconds) {
  *periodSeconds = 0;
  // Only a swap that has completed has landed on a refresh.
  if (w.state == CounterWatch::State::Refused || r.sbc == w.lastSbc) return 0;
  w.lastSbc = r.sbc;
  if (!w.haveFirst) {
    w.first = r;
    w.haveFirst = true;
  }
  const std::int64_t refreshes = r.msc - w.first.msc, us = r.ust - w.first.ust;
  const double period = refreshes > 0 && us > 0 ? static_cast<double>(us) / static_cast<double>(refreshes) : 0;
  std::size_t count = 0;
  if (w.state == CounterWatch::State::Trusted) {
    out[count++] = r;
  } else {
    w.backlog[w.backlogCount++ % w.backlog.size()] = r;
    if (period <= 0) {
      if (++w.flipsWithoutMove > kGiveUpAfterFlips) w.state = CounterWatch::State::Refused;
      return 0;
    }
    if (us < kTrustAfterMicroseconds) return 0;
    if (period < kMinPeriodUs || period > kMaxPeriodUs) {
      w.state = CounterWatch::State::Refused;
      return 0;
    }
    w.state = CounterWatch::State::Trusted;
    const std::size_t kept = w.backlogCount < w.backlog.size() ? w.backlogCount : w.backlog.size();
    for (std::size_t i = w.backlogCount - kept; i < w.backlogCount; ++i) out[count++] = w.backlog[i % w.backlog.size()];
  }
  *periodSeconds = period / 1e6;
  return count;
}

void qtNoteSwapCounter() {
  if (!glx.looked) lookUp();
  if (!glx.usable || watch.state == CounterWatch::State::Refused) return;
  void* display = glx.currentDisplay();
  const unsigned long drawable = glx.currentDrawable();
  CounterReading r;
  r.flip = currentFlipNumber();
  if (!display || !drawable || !glx.syncValues(display, drawable, &r.ust, &r.msc, &r.sbc)) return;
  std::array<CounterReading, kFlipStatisticsWindow> ready;
  double period = 0;
  const std::size_t count = watchCounter(watch, r, ready.data(), &period);
  for (std::size_t i = 0; i < count; ++i)
    noteDisplayStatistics({ready[i].flip, static_cast<std::uint64_t>(ready[i].msc), ustTicks(ready[i].ust)});
  if (period > 0) noteRefreshPeriod(period, RefreshSource::Counter);
}

void qtNoteScreenRate(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  const double hz = screen ? screen->refreshRate() : 0;
  if (hz > 1) noteRefreshPeriod(1.0 / hz, RefreshSource::System);
}
