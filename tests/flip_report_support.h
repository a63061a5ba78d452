// Reading a flip report back in tests: the report finished with the summary
// line it writes on standard error caught, and the text of what it wrote.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/flip_report.h"

namespace testsupport {

inline std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Ends the report being recorded (nothing when none is) and gives the
// summary line it wrote on standard error.
inline std::string finishFlipReportLine() {
  testing::internal::CaptureStderr();
  finishFlipReport();
  return testing::internal::GetCapturedStderr();
}

// The same, and the text of the file at `path` (the JSON, or the page).
struct FinishedReport {
  std::string line, text;
};
inline FinishedReport finishAndReadFlipReport(const std::string& path) {
  std::string line = finishFlipReportLine();
  return {std::move(line), fileText(path)};
}

}  // namespace testsupport
