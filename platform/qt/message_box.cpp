// Qt window system: the message box, modal for the whole program, with the
// title, the text (a line feed starts a new line; never read as markup) and
// one OK button, owned by the program's window when one is open. The flags
// choose nothing: OK is the only box there is.
#include <QApplication>
#include <QMessageBox>

#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

int messageBox(const std::string& title, const std::string& text, int) {
  if (!QApplication::instance()) return 0;
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(title), QString::fromLocal8Bit(text),
                  QMessageBox::Ok, qtOwnerWidget());
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return 1;
}
