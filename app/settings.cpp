// readSettings and saveSettings. The name is built at every call from the
// current directory, which the program never changes.
#include "app/settings.h"

#include "app/app_state.h"
#include "platform/files.h"

std::string settingsFileName() {
  return currentDirectory() + "sys.ini";
}

void readSettings() {
  const FileHandle file = openFileForReading(settingsFileName());
  if (file == 0) return;
  app.shiftA = textToInt(readLine(file));
  app.shiftB = textToInt(readLine(file));
  closeFile(file);
}

void saveSettings() {
  // Written whole and renamed into place, so a crash or a full disk never
  // leaves a torn file, and no old tail survives after the two lines. A file
  // that cannot be written stays exactly as it was.
  const std::string text = intToText(app.shiftA) + "\r\n" + intToText(app.shiftB) + "\r\n";
  replaceFileWhole(settingsFileName(), text);
}
