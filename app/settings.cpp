// readSettings and saveSettings. The name is built at every call from the
// current directory, which the program never changes.
#include "app/settings.h"

#include <cstddef>
#include <string>

#include "app/app_state.h"
#include "app/messages.h"
#include "picture/columns.h"
#include "platform/files.h"
#include "platform/platform.h"

using namespace s3d;

std::string settingsFileName() {
  return currentDirectory() + "sys.ini";
}

namespace {
// Far more than any sys.ini needs (a saved one has lines of at most 11
// bytes), yet a line of this size is held without trouble. A longer one is
// treated as a file that cannot be read, instead of growing until memory
// runs out.
constexpr std::size_t kMaxSettingsLine = std::size_t{16} << 20;
}  // namespace

void readSettings() {
  const FileHandle file = openFileForReading(settingsFileName());
  if (file == 0) return;
  std::string first, second;
  const bool read = readLineWithin(file, kMaxSettingsLine, first) && readLineWithin(file, kMaxSettingsLine, second);
  closeFile(file);
  if (!read) return;
  app.shiftA = textToInt(first);
  app.shiftB = textToInt(second);
  // Shifts read back after a picture is loaded replace the ones shown.
  if (app.shiftsInTitle) showWindowTitle();
}

void saveSettings() {
  // Written whole and renamed into place, so a crash or a full disk never
  // leaves a torn file, and no old tail survives after the two lines. A file
  // that cannot be written stays exactly as it was, and the user is told:
  // a save that seems to work but does not is worse than none.
  const std::string text = intToText(app.shiftA) + "\r\n" + intToText(app.shiftB) + "\r\n";
  const std::string name = settingsFileName();
  if (replaceFileWhole(name, text)) return;
  const std::string why = "sys.ini could not be saved: " + lastReplaceFailure() + " (" + name + ")";
  reportProblem(why);
  showInfo(why);
}
