// The frame log of the desktop window systems (S3D_FLIP_LOG), on the
// injectable clock of platform/timing.h.
#include "platform/shared/frame_log.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/timing.h"

std::string frameLogLine(std::int64_t ticks, std::int64_t frequency, const char* path, bool present) {
  // Below 10^12 Hz the remainder times 10^6 stays inside 64 bits.
  constexpr std::int64_t kFastest = 1000000000000;
  if (frequency <= 0 || frequency > kFastest || ticks < 0) ticks = 0;
  if (frequency <= 0) frequency = 1;
  const std::int64_t seconds = ticks / frequency;
  const std::int64_t micro = ticks % frequency * 1000000 / frequency;
  char line[96];
  std::snprintf(line, sizeof line, "%" PRId64 ".%06" PRId64 " %s %s", seconds, micro, path ? path : "?",
                present ? "present" : "repaint");
  return line;
}

void logFrameDrawn(const char* path, bool present) {
  static std::FILE* log = [] {
    const char* file = std::getenv("S3D_FLIP_LOG");
    return file && *file ? std::fopen(file, "a") : nullptr;
  }();
  if (!log) return;
  std::fprintf(log, "%s\n", frameLogLine(clockNow(), clockFrequency(), path, present).c_str());
  std::fflush(log);
}
