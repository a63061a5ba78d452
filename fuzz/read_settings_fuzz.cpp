// readSettings on an arbitrary sys.ini in a scratch current directory. It
// must close what it opens, and what it read must survive a save and a
// second read unchanged. The current directory is the scratch folder only
// while an input runs, so libFuzzer's own relative paths keep working.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/settings.h"
#include "fuzz_support.h"
#include "platform/diagnostics.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path home = std::filesystem::current_path();
  require(chdir(fuzzsupport::scratchFolder().c_str()) == 0, "cannot enter the scratch folder");
  fuzzsupport::writeWhole("sys.ini", data, size);
  app.shiftA = app.shiftB = 0;
  readSettings();
  require(liveFileCount() == 0, "readSettings closes sys.ini");
  const std::int32_t a = app.shiftA, b = app.shiftB;
  saveSettings();
  app.shiftA = ~a;
  app.shiftB = ~b;
  readSettings();
  require(app.shiftA == a && app.shiftB == b, "saved shifts read back the same");
  require(liveFileCount() == 0, "readSettings closes sys.ini after a save");
  require(chdir(home.c_str()) == 0, "cannot go back to the starting folder");
  return 0;
}
