// Qt window system: the menu bar. A QMenuBar inside the window (never the
// desktop's global menu bar) with drop-down menus of plain items; choosing an
// item queues MenuEvent with the item's id. Items are plain text: no
// separators, ticks or greyed items.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/faults.h"
#include "platform/flip_report.h"
#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {
// What menuTitle and menuItem fill; nothing after a failed createMenu.
WindowId menuWindow = 0;
QPointer<QMenuBar> currentBar;
QPointer<QMenu> currentMenu;
}  // namespace

void qtForgetMenus(WindowId window) {
  if (window != menuWindow) return;
  menuWindow = 0;
  currentBar = nullptr;
  currentMenu = nullptr;
}

int createMenu(NativeWindow native) {
  qtForgetMenus(menuWindow);
  if (faultFires(Fault::CreateMenu)) return 0;
  QtWindow* w = qtWindowFromNative(native);
  if (!w || !w->frame) return 0;
  auto* bar = new QMenuBar(w->frame);
  bar->setNativeMenuBar(false);
  w->frame->setMenuBar(bar);  // replaces (and deletes) an earlier one
  w->menuBar = bar;
  menuWindow = w->handle;
  currentBar = bar;
  return 1;
}

int menuTitle(const std::string& title) {
  if (!currentBar) return 0;
  currentMenu = currentBar->addMenu(QString::fromLocal8Bit(title));
  if (currentMenu) {
    QObject::connect(currentMenu, &QMenu::aboutToShow, [] { noteFlipPause(PauseMenu, true); });
    QObject::connect(currentMenu, &QMenu::aboutToHide, [] { noteFlipPause(PauseMenu, false); });
  }
  return currentMenu ? 1 : 0;
}

int menuItem(int menuId, const std::string& text) {
  if (!currentMenu) return 0;
  QAction* action = currentMenu->addAction(QString::fromLocal8Bit(text));
  QObject::connect(action, &QAction::triggered, [menuId] { queueWindowEvent(MenuEvent, menuId); });
  return 1;
}
