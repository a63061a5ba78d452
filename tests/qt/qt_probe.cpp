// The conformance suite's probe on the Qt window system: what a window shows
// is read from its widgets and from the window system's own picture of it;
// the user's acts are the events Qt would get from a real one.
#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "tests/conformance/probe.h"
#include "tests/qt/qt_support.h"

using namespace s3d;

namespace probe {

namespace {
MessageShown lastMessage;
FileRequesterShown lastRequester;

// The keypad keys by virtual key, as a keyboard sends them.
int keypadQtKey(int virtualKey) {
  if (virtualKey >= 96 && virtualKey <= 105) return Qt::Key_0 + (virtualKey - 96);
  switch (virtualKey) {
    case 106: return Qt::Key_Asterisk;
    case 107: return Qt::Key_Plus;
    case 109: return Qt::Key_Minus;
    case 110: return Qt::Key_Period;
    case 111: return Qt::Key_Slash;
    default: return 0;
  }
}
}  // namespace

const char* name() { return "qt"; }

void reset() { resetQt(); }

bool settle(const std::function<bool()>& condition) { return waitFor(condition); }

WindowShown windowShown(WindowId window) {
  QtWindow* w = qtWindow(window);
  if (!w || !w->frame) return {};
  QMainWindow* f = w->frame;
  // The screen area's top is where the menu bar ends.
  const int bar = w->screenArea ? qtToPhysical(f, w->screenArea->y()) : 0;
  return WindowShown{f->isVisible(),           f->windowTitle().toStdString(),
                     qtToPhysical(f, f->x()),  qtToPhysical(f, f->y()),
                     qtToPhysical(f, f->width()), qtToPhysical(f, f->height()) - bar,
                     bar};
}

std::vector<MenuShown> menusShown(WindowId window) {
  std::vector<MenuShown> shown;
  QtWindow* w = qtWindow(window);
  if (!w || !w->menuBar) return shown;
  for (QAction* menu : w->menuBar->actions()) {
    MenuShown m{menu->text().toStdString(), {}, {}};
    if (menu->menu())
      for (QAction* item : menu->menu()->actions()) {
        m.items.push_back(item->text().toStdString());
        if (item->isChecked()) m.checked.push_back(item->text().toStdString());
      }
    shown.push_back(m);
  }
  return shown;
}

void chooseMenuItem(WindowId window, int menu, int item) {
  QtWindow* w = qtWindow(window);
  ASSERT_TRUE(w && w->menuBar);
  w->menuBar->actions().at(menu)->menu()->actions().at(item)->trigger();
}

void askToClose(WindowId window) {
  if (QtWindow* w = qtWindow(window)) w->frame->close();
}

// Sent the way the window system delivers keys: to the window's own
// surface, from where Qt hands them to the focus widget.
void pressKeypadKey(WindowId window, int virtualKey) {
  QtWindow* w = qtWindow(window);
  ASSERT_TRUE(w && activate(w->frame));
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, keypadQtKey(virtualKey), Qt::KeypadModifier);
    QCoreApplication::sendEvent(w->frame->windowHandle(), &event);
  }
}

// The box is answered from the event loop it runs, once it is up.
void answerNextRequester(const std::string& path) {
  QTimer::singleShot(0, [path] {
    QWidget* modal = nullptr;
    waitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      lastMessage = {box->windowTitle().toStdString(), box->text().toStdString()};
      box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      lastRequester = {dialog->windowTitle().toStdString(),
                       QFile::encodeName(dialog->directory().absolutePath()).toStdString(),
                       name ? name->text().toStdString() : std::string()};
      if (path.empty() || !name) {
        dialog->reject();
      } else {
        name->setText(QFile::decodeName(QByteArray::fromStdString(path)));
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
      }
    } else if (modal) {
      modal->close();
    }
  });
}

MessageShown lastMessageShown() { return lastMessage; }
FileRequesterShown lastFileRequesterShown() { return lastRequester; }

// At scale 1 the window system's own picture of the window; on a scaled
// display the offscreen platform's picture is not in physical pixels, so
// the area's own rendering is read instead.
Picture clientAreaShown(WindowId window) {
  Picture p;
  QtWindow* q = qtWindow(window);
  if (!q || !q->frame || !q->screenArea) return p;
  QImage image;
  if (q->frame->devicePixelRatioF() != 1.0) {
    image = q->screenArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
  } else {
    const QPoint at = q->screenArea->mapTo(q->frame, QPoint(0, 0));
    const QRect area(qtToPhysical(q->frame, at.x()), qtToPhysical(q->frame, at.y()),
                     qtToPhysical(q->frame, q->screenArea->width()),
                     qtToPhysical(q->frame, q->screenArea->height()));
    image = shownImage(q->frame).copy(area);
  }
  p.width = image.width();
  p.height = image.height();
  p.pixels.reserve(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
  return p;
}

// Hidden and shown again: the area is painted afresh.
bool repaint(WindowId window) {
  QtWindow* q = qtWindow(window);
  if (!q || !q->frame) return false;
  q->frame->hide();
  q->frame->show();
  if (!waitFor([&] { return q->frame->windowHandle()->isExposed(); })) return false;
  QCoreApplication::processEvents();
  return true;
}

int primaryDesktopWidth() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return qRound(s->geometry().width() * s->devicePixelRatio());
}

int primaryDesktopHeight() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return qRound(s->geometry().height() * s->devicePixelRatio());
}

}  // namespace probe
