// Events of the Qt window system: menu items, keypad shortcuts and close
// requests, each seen through pollWindowEvent and eventMenuId as the
// program's main loop sees them.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "platform/qt/input.h"
#include "tests/qt/qt_support.h"

namespace {

class EventTest : public QtTest {
 protected:
  // The program's own menu and shortcuts.
  Window openProgramWindow() {
    const Window w = openWindow(0, 0, 640, 480, "S3D-SourceWindow");
    EXPECT_NE(createMenu(windowHandle(w)), 0);
    menuTitle("Project");
    menuItem(1, "Load Source Pic");
    menuItem(10, "Save System Status");
    menuTitle("PictureEffect");
    menuItem(3, "No S3D");
    menuItem(2, "S3D Aqua-Contur");
    menuItem(7, "S3D Dynamic VSCAN (use +/-)");
    menuItem(6, "S3D 1 PIX VScan");
    menuItem(11, "S3D VScanLine (use +/-)");
    addKeyboardShortcut(w, 107, 9);
    addKeyboardShortcut(w, 109, 8);
    return w;
  }

  // Sends a key press the way the window system delivers one: to the
  // window's own surface, from where Qt hands it to the focus widget.
  static void press(QMainWindow* frame, int key, Qt::KeyboardModifiers modifiers,
                    bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(frame->windowHandle(), &event);
  }
};

TEST_F(EventTest, MenuBarHoldsTheMenusAndItemsInOrder) {
  const Window w = openProgramWindow();
  QMenuBar* bar = qtWindow(w)->menuBar;
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isNativeMenuBar());
  const QList<QAction*> menus = bar->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "Project");
  EXPECT_EQ(menus[1]->text(), "PictureEffect");
  QStringList effects;
  for (QAction* a : menus[1]->menu()->actions()) effects << a->text();
  EXPECT_EQ(effects, QStringList({"No S3D", "S3D Aqua-Contur", "S3D Dynamic VSCAN (use +/-)",
                                  "S3D 1 PIX VScan", "S3D VScanLine (use +/-)"}));
}

TEST_F(EventTest, ChoosingEachItemGivesMenuEventWithItsId) {
  const Window w = openProgramWindow();
  const int expected[] = {1, 10, 3, 2, 7, 6, 11};
  int i = 0;
  for (QAction* menu : qtWindow(w)->menuBar->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      item->trigger();
      EXPECT_EQ(pollWindowEvent(), kMenuEvent) << item->text().toStdString();
      EXPECT_EQ(eventMenuId(), expected[i++]);
    }
  }
  EXPECT_EQ(i, 7);
  EXPECT_EQ(pollWindowEvent(), 0);
  EXPECT_EQ(eventMenuId(), 11) << "the id of the last menu event stays";
}

TEST_F(EventTest, EventsComeOutOnePerPollInTheirOrder) {
  const Window w = openProgramWindow();
  QList<QAction*> project = qtWindow(w)->menuBar->actions()[0]->menu()->actions();
  project[1]->trigger();
  qtWindow(w)->frame->close();
  project[0]->trigger();
  EXPECT_EQ(pollWindowEvent(), kMenuEvent);
  EXPECT_EQ(eventMenuId(), 10);
  EXPECT_EQ(pollWindowEvent(), kCloseEvent);
  EXPECT_EQ(eventMenuId(), 10);
  EXPECT_EQ(pollWindowEvent(), kMenuEvent);
  EXPECT_EQ(eventMenuId(), 1);
  EXPECT_EQ(pollWindowEvent(), 0);
}

TEST_F(EventTest, CloseRequestOnlyQueuesCloseEvent) {
  const Window w = openProgramWindow();
  QMainWindow* frame = qtWindow(w)->frame;
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(drainEvents(), std::vector<int>{kCloseEvent});
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(liveWindowCount(), 1);
}

TEST_F(EventTest, FailedCreateMenuLeavesNoMenuToFill) {
  const Window w = openWindow(0, 0, 300, 200, "t");
  injectFault(Fault::CreateMenu, 0, 1);
  EXPECT_EQ(createMenu(windowHandle(w)), 0);
  EXPECT_EQ(menuTitle("Project"), 0);
  EXPECT_EQ(menuItem(1, "Load Source Pic"), 0);
  EXPECT_EQ(qtWindow(w)->menuBar, nullptr);
  EXPECT_EQ(qtWindow(w)->frame->findChildren<QAction*>().size(), 0);
}

TEST(KeyMapTest, VirtualKeysOfKeyPresses) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int virtualKey;
  };
  const Case cases[] = {
      {Qt::Key_Plus, Qt::KeypadModifier, 107},
      {Qt::Key_Minus, Qt::KeypadModifier, 109},
      {Qt::Key_Plus, Qt::NoModifier, 0},  // the main keyboard's plus
      {Qt::Key_Minus, Qt::NoModifier, 0},
      {Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, 107},
      {Qt::Key_5, Qt::KeypadModifier, 101},
      {Qt::Key_5, Qt::NoModifier, '5'},
      {Qt::Key_Q, Qt::NoModifier, 'Q'},
      {Qt::Key_F12, Qt::NoModifier, 123},
      {Qt::Key_Escape, Qt::NoModifier, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(virtualKeyOf(c.key, c.modifiers), c.virtualKey) << c.key << " " << c.modifiers;
  EXPECT_TRUE(shortcutModifiersFree(Qt::KeypadModifier));
  for (auto held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
    EXPECT_FALSE(shortcutModifiersFree(Qt::KeypadModifier | held)) << held;
}

TEST_F(EventTest, KeypadShortcutsWhileTheWindowIsActive) {
  struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    QEvent::Type type;
    int menuId;  // 0: no event
  };
  const Press presses[] = {
      {Qt::Key_Plus, Qt::KeypadModifier, false, QEvent::KeyPress, 9},
      {Qt::Key_Minus, Qt::KeypadModifier, false, QEvent::KeyPress, 8},
      {Qt::Key_Plus, Qt::NoModifier, false, QEvent::KeyPress, 0},
      {Qt::Key_Minus, Qt::NoModifier, false, QEvent::KeyPress, 0},
      {Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, false, QEvent::KeyPress, 0},
      {Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, false, QEvent::KeyPress, 0},
      {Qt::Key_Plus, Qt::KeypadModifier | Qt::AltModifier, false, QEvent::KeyPress, 0},
      {Qt::Key_Plus, Qt::KeypadModifier, false, QEvent::KeyRelease, 0},
      {Qt::Key_Plus, Qt::KeypadModifier, true, QEvent::KeyPress, 9},
      {Qt::Key_Asterisk, Qt::KeypadModifier, false, QEvent::KeyPress, 0},
  };
  const Window w = openProgramWindow();
  QMainWindow* frame = qtWindow(w)->frame;
  ASSERT_TRUE(activate(frame));
  for (const Press& p : presses) {
    press(frame, p.key, p.modifiers, p.autoRepeat, p.type);
    const std::vector<int> codes = drainEvents();
    if (p.menuId == 0) {
      EXPECT_TRUE(codes.empty()) << p.key << " " << p.modifiers;
    } else {
      EXPECT_EQ(codes, std::vector<int>{kMenuEvent}) << p.key << " " << p.modifiers;
      EXPECT_EQ(eventMenuId(), p.menuId);
    }
  }
}

TEST_F(EventTest, EachAutomaticRepeatGivesOneMoreEvent) {
  const Window w = openProgramWindow();
  QMainWindow* frame = qtWindow(w)->frame;
  ASSERT_TRUE(activate(frame));
  press(frame, Qt::Key_Minus, Qt::KeypadModifier);
  for (int i = 0; i < 4; ++i) press(frame, Qt::Key_Minus, Qt::KeypadModifier, true);
  press(frame, Qt::Key_Minus, Qt::KeypadModifier, false, QEvent::KeyRelease);
  EXPECT_EQ(drainEvents(), std::vector<int>(5, kMenuEvent));
  EXPECT_EQ(eventMenuId(), 8);
}

TEST_F(EventTest, KeysStillWorkAfterAClickIntoThePicture) {
  const Window w = openProgramWindow();
  QtWindow* q = qtWindow(w);
  ASSERT_TRUE(activate(q->frame));
  q->screenArea->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(waitFor([&] { return q->screenArea->hasFocus(); }));
  press(q->frame, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(drainEvents(), std::vector<int>{kMenuEvent});
  EXPECT_EQ(eventMenuId(), 9);
}

TEST_F(EventTest, KeysGiveNothingWhenAnotherWindowIsActive) {
  openProgramWindow();
  QWidget other;
  other.show();
  ASSERT_TRUE(waitFor([&] { return other.isVisible(); }));
  other.activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &other; }));
  QKeyEvent event(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
  QCoreApplication::sendEvent(other.windowHandle(), &event);
  EXPECT_TRUE(drainEvents().empty());
}

TEST_F(EventTest, ShortcutsBelongToTheirWindow) {
  openProgramWindow();
  const Window second = openWindow(50, 50, 200, 200, "second");
  EXPECT_EQ(addKeyboardShortcut(second, 107, 42), 1);
  EXPECT_EQ(addKeyboardShortcut(second, 999, 43), 0) << "no key of ours";
  ASSERT_TRUE(activate(qtWindow(second)->frame));
  press(qtWindow(second)->frame, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(drainEvents(), std::vector<int>{kMenuEvent});
  EXPECT_EQ(eventMenuId(), 42) << "not the shortcut of the inactive first window";
}

}  // namespace
