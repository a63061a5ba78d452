// Qt window system: the two requesters, the message box (at the end) and
// the file requester. The file requester is a modal Qt file dialog, opened
// at a size where its columns can be read. It has no
// read-only check box to hide; a typed name of a missing file is accepted,
// but not one in a missing folder. The current directory is the same after
// the dialog as before it.
#include "platform/qt/requesters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

#include "platform/files.h"
#include "platform/flip_report.h"
#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

#include <algorithm>
#include <string_view>

using namespace s3d;

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A size at which the detail view's name, size, type and date columns can
// be read, in device-independent units; never more than most of the screen.
QSize readableSize(const QWidget& dialog) {
  QSize size(900, 560);
  if (const QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  return size;
}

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
    // Qt matches with the last parenthesised group, without regard to case
    // (setUpRequester sees to that): a label that already ends in the
    // pattern's group, in any case, is shown exactly as it is; any other
    // gets the group appended.
    const bool labelEndsRight =
        label.size() >= group.size() &&
        std::equal(group.begin(), group.end(), label.end() - static_cast<std::ptrdiff_t>(group.size()),
                   [](char a, char b) { return asciiLower(a) == asciiLower(b); });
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
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.resize(readableSize(dialog));
  // Size, type and date as wide as their contents, the name the rest.
  if (auto* view = dialog.findChild<QTreeView*>("treeView")) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }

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
    noteFlipPause(PauseDialog, true);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    noteFlipPause(PauseDialog, false);
  }
  QDir::setCurrent(before);
  return chosen;
}

// The message box, modal for the whole program, with the title, the text (a
// line feed starts a new line; never read as markup) and one OK button,
// owned by the program's window when one is open. The flags choose nothing:
// OK is the only box there is.
int messageBox(const std::string& title, const std::string& text, int) {
  if (!QApplication::instance()) return 0;
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(title), QString::fromLocal8Bit(text),
                  QMessageBox::Ok, qtOwnerWidget());
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  noteFlipPause(PauseDialog, true);
  box.exec();
  noteFlipPause(PauseDialog, false);
  return 1;
}
