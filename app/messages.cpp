// The program's message box, titled "S3D: Info".
#include "app/messages.h"
#include "platform/windowing.h"

void showInfo(const std::string& text) {
  messageBox("S3D: Info", text, 0);
}
