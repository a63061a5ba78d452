// The run's date, version and the bits of text the report writes of it.
#include "platform/core/flip_report/flip_run.h"

#include <ctime>

// Gives an empty string when the clock, the conversion or the formatting fails, which
// FlipRun::started reads as unknown.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm* utc = now == static_cast<std::time_t>(-1) ? nullptr : std::gmtime(&now);
  char text[32];
  if (!utc || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc) == 0) return {};
  return text;
}

const char* programVersion() { return S3D_VERSION; }

std::string presentationText(const FlipRun& run) {
  std::string text;
  for (const std::string& path : run.paths) text += (text.empty() ? "" : ", then ") + path;
  return text;
}

// "a/b\c.png" gives "c.png"; a path ending in a slash gives an empty name.
std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
