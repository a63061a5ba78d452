// The process's CPU time and real time, for the flip report's CPU share.
// POSIX; a Windows build takes cpu_time_win32.cpp (GetProcessTimes) instead.
#include <sys/resource.h>

#include <chrono>

#include "platform/core/flip_report/cpu_time.h"

double processCpuSeconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
