// The program's arguments on Windows: from the system's wide command line,
// as UTF-8, since main's argv is in the ANSI code page and would mangle a
// name outside it. Every Windows program of ours takes them here, the
// window system's and the scripted one's alike.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>
#include "platform/core/utf8_win32.h"
#include "platform/platform.h"

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    if (!arguments.empty()) return arguments;
  }
  // Without the wide command line, what the runtime gave is all there is.
  for (int i = 0; argv && i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}
