// Qt window system: the file requester, a modal Qt file dialog. It has no
// read-only check box to hide; a typed name of a missing file is accepted,
// but not one in a missing folder. The current directory is the same after
// the dialog as before it.
#include "platform/qt/requester.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/files.h"
#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

#include <string_view>

namespace {

QString fromNative(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

std::vector<std::string> splitAtBars(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

// The pattern part as Qt reads it: blank-separated globs, "*.*" meaning all.
std::string qtPatterns(const std::string& pattern) {
  std::string out, glob;
  auto flush = [&] {
    if (glob.empty()) return;
    if (glob == "*.*") glob = "*";
    if (!out.empty()) out += ' ';
    out += glob;
    glob.clear();
  };
  for (char c : pattern) {
    if (c == ';' || c == ' ') flush();
    else glob += c;
  }
  flush();
  return out.empty() ? "*" : out;
}

// A file dialog that refuses a path whose folder is missing, as the user
// typed it, and stays open for another try.
class RequesterDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !chosenFolderExists(QFile::encodeName(files.first()).toStdString())) {
      QMessageBox::warning(this, windowTitle(),
                           tr("The folder of\n%1\ndoes not exist.").arg(files.first()));
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

RequesterStart splitDefaultFile(const std::string& defaultFile) {
  RequesterStart start;
  const std::size_t cut = defaultFile.rfind(kPathSeparator);
  if (cut == std::string::npos) {
    start.name = defaultFile;
  } else {
    // A path right under the root has an empty folder part: the root.
    start.folder = cut == 0 ? std::string(1, kPathSeparator) : defaultFile.substr(0, cut);
    start.name = defaultFile.substr(cut + 1);
  }
  for (unsigned char c : start.name) {
    if (c < 32 || std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) {
      start.name.clear();
      break;
    }
  }
  return start;
}

std::vector<std::string> requesterNameFilters(const std::string& patterns) {
  std::vector<std::string> filters;
  if (patterns.empty()) return filters;
  const std::vector<std::string> parts = splitAtBars(patterns);
  // A label without its pattern at the end makes no entry.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string& label = parts[i];
    const std::string group = "(" + qtPatterns(parts[i + 1]) + ")";
    // Qt takes the last parenthesised group; a label that already ends in
    // the right one is shown as it is, any other gets the group appended.
    const bool labelEndsRight = label.size() >= group.size() &&
                                label.compare(label.size() - group.size(), group.size(), group) == 0;
    filters.push_back(labelEndsRight ? label : (label.empty() ? group : label + " " + group));
  }
  return filters;
}

void setUpRequester(QFileDialog& dialog, const std::string& title, const std::string& defaultFile,
                    const std::string& patterns, int position) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setWindowTitle(fromNative(title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setWindowModality(Qt::ApplicationModal);

  QStringList filters;
  for (const std::string& f : requesterNameFilters(patterns)) filters << fromNative(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(position >= 0 && position < filters.size() ? position : 0));
  }

  const RequesterStart start = splitDefaultFile(defaultFile);
  if (!start.folder.empty()) dialog.setDirectory(fromNative(start.folder));
  if (!start.name.empty()) dialog.selectFile(fromNative(start.name));
}

bool chosenFolderExists(const std::string& path) {
  if (path.empty()) return false;
  return QFileInfo(QFileInfo(fromNative(path)).absolutePath()).isDir();
}

std::string openFileRequester(const std::string& title, const std::string& defaultFile,
                              const std::string& patterns, int position) {
  if (!QApplication::instance()) return {};
  const QString before = QDir::currentPath();
  std::string chosen;
  {
    RequesterDialog dialog(qtOwnerWidget());
    setUpRequester(dialog, title, defaultFile, patterns, position);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  }
  QDir::setCurrent(before);
  return chosen;
}
