// Scripted window system: process start and end. There is no toolkit to set
// up; ending the process can be intercepted by a test's exit hook.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/flip_report.h"
#include "platform/headless/state.h"
#include "platform/platform.h"

using namespace headless;

bool platformStartup() {
  state();
  liveWindows();
  return true;
}

// Recorded; written only when messages are echoed, under the tool's name.
void reportProblem(const std::string& text) {
  State& s = state();
  s.problems.push_back(text);
  if (s.config.echoMessages) {
    std::fprintf(stderr, "%s: %s\n", s.config.programName.c_str(), text.c_str());
    std::fflush(stderr);
  }
}

void reportStartupError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void reportStartupOutput(const std::string& text) {
  std::fprintf(stdout, "%s\n", text.c_str());
  std::fflush(stdout);
}

void releasePlatformMemory() { logCall("releasePlatformMemory"); }

void platformEndProcess(int exitCode) {
  logCall("platformEndProcess");
  finishFlipReport();
  // A clean close becomes the failure --fail-on asked for, if the report found it.
  if (exitCode == 0) exitCode = flipReportExitCode();
  if (state().exitHook) {
    state().exitHook(exitCode);
    // The hook must not come back; if it does, end here without unwinding.
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  std::fflush(nullptr);
  std::exit(exitCode);
}
