// The two message boxes of the program; both titled "S3D: Info".
#include "app/messages.h"
#include "app/shell.h"
#include "platform/platform.h"
#include "platform/windowing.h"

void showInfo(const std::string& text) {
  messageBox("S3D: Info", text, 0);
}

void fatalError(const std::string& text) {
  messageBox("S3D: Info", text, 0);
  releaseAll();
  // A start-up failure must not look like success to whoever started us.
  platformEndProcess(1);
}
