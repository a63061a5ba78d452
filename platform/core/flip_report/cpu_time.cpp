/*
 * Monotonic seconds, unmoved by changes to the system clock.
 */
#include "platform/core/flip_report/cpu_time.h"

#include <chrono>

double realSeconds() {
  // The epoch is unspecified: only differences mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
