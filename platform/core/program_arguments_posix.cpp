// The program's arguments on a POSIX system: main's, which are UTF-8
// already where the system's file names are.
#include <string>
#include <vector>
#include "platform/platform.h"

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; argv && i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}
