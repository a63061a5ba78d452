// The program's message box, titled "S3D: Info", or in an unattended run
// its line on standard error.
#include "app/messages.h"
#include "platform/flip_report.h"
#include "platform/platform.h"
#include "platform/windowing.h"

namespace {
bool unattended = false;

// A box's lines as one line: "Can not find:\nx.png\nReason: ..." reads
// "Can not find: x.png; Reason: ...".
std::string oneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c != '\n')
      line += c;
    else if (!line.empty())
      line += line.back() == ':' ? " " : "; ";
  }
  return line;
}
}  // namespace

void showInfo(const std::string& text) {
  if (unattended)
    reportProblem(oneLine(text));
  else
    messageBox("S3D: Info", text, 0);
  noteFlipReportProblem(oneLine(text));
}

void setUnattendedRun(bool on) { unattended = on; }

bool unattendedRun() { return unattended; }
