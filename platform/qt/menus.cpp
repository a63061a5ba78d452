// Qt window system: the menu bar. A QMenuBar inside the window (never the
// desktop's global menu bar) with drop-down menus of plain items; choosing an
// item queues MenuEvent with the item's id. The bar goes above the screen
// area, which keeps the size asked for. When each step is taken is
// platform/shared/menu_bar.cpp's.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/flip_report.h"
#include "platform/qt/qt_windows.h"
#include "platform/shared/system_menus.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {
QPointer<QMenuBar> currentBar;
QPointer<QMenu> currentMenu;
WindowId currentWindow = 0;  // the window the bar being filled is set in
}  // namespace

void forgetMenuBeingFilled() {
  currentWindow = 0;
  currentBar = nullptr;
  currentMenu = nullptr;
}

bool makeMenuBar(WindowId window) {
  QtWindow* w = qtWindow(window);
  if (!w || !w->frame) return false;
  auto* bar = new QMenuBar(w->frame);
  bar->setNativeMenuBar(false);
  w->frame->setMenuBar(bar);  // replaces (and deletes) an earlier one
  w->menuBar = bar;
  currentBar = bar;
  currentMenu = nullptr;
  currentWindow = window;
  qtFitFrame(*w);
  return true;
}

bool addMenuToBar(const std::string& title) {
  currentMenu = currentBar ? currentBar->addMenu(QString::fromLocal8Bit(title)) : nullptr;
  if (!currentMenu) return false;
  // A title may change the bar's height; the screen area keeps its size.
  if (QtWindow* w = qtWindow(currentWindow)) qtFitFrame(*w);
  QObject::connect(currentMenu, &QMenu::aboutToShow, [] { noteFlipPause(PauseMenu, true); });
  QObject::connect(currentMenu, &QMenu::aboutToHide, [] { noteFlipPause(PauseMenu, false); });
  return true;
}

bool addItemToMenu(int menuId, const std::string& text) {
  if (!currentMenu) return false;
  QAction* action = currentMenu->addAction(QString::fromLocal8Bit(text));
  action->setData(menuId);
  QObject::connect(action, &QAction::triggered, [menuId] { queueWindowEvent(MenuEvent, menuId); });
  return true;
}

// Checkable only once checked, so the other items keep no room for a mark;
// Qt flips a checkable item when it is chosen, and the program then says
// again which is checked.
int checkMenuItem(WindowId window, int menuId, bool checked) {
  QtWindow* w = qtWindow(window);
  if (!w || !w->menuBar) return 0;
  for (QAction* title : w->menuBar->actions()) {
    if (!title->menu()) continue;
    for (QAction* item : title->menu()->actions()) {
      if (item->data().toInt() != menuId || item->data().isNull()) continue;
      if (checked) item->setCheckable(true);
      item->setChecked(checked);
      return 1;
    }
  }
  return 0;
}
