// Events of the Qt window system beyond what every window system does (the
// conformance suite): the keypad told from the main keyboard, the modifiers
// that stop a shortcut, automatic repeats and which window is active, each
// seen through pollWindowEvent and eventMenuId as the main loop sees them.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "app/app_state.h"
#include "app/shell.h"
#include "platform/qt/input.h"
#include "tests/qt/qt_support.h"

using namespace s3d;

namespace {

class EventTest : public QtTest {
 protected:
  // The program's own window, menu and shortcuts, from its start-up code.
  WindowId openProgramWindow() {
    app = AppState{};
    app.viewWidth = 640.0f;
    app.viewHeight = 480.0f;
    openMainWindow();
    return app.mainWindow;
  }

  // Sends a key press the way the window system delivers one: to the
  // window's own surface, from where Qt hands it to the focus widget.
  // `symbol` is the key symbol the window system gives (0: none).
  static void press(QMainWindow* frame, int key, Qt::KeyboardModifiers modifiers,
                    bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress, quint32 symbol = 0) {
    QKeyEvent event(type, key, modifiers, 0, symbol, 0, QString(), autoRepeat);
    QCoreApplication::sendEvent(frame->windowHandle(), &event);
  }
};

TEST_F(EventTest, MenuBarIsTheWindowsOwnNeverTheDesktops) {
  const WindowId w = openProgramWindow();
  QMenuBar* bar = qtWindow(w)->menuBar;
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isNativeMenuBar());
  EXPECT_EQ(bar->parentWidget(), qtWindow(w)->frame);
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
    quint32 symbol = 0;  // the window system's key symbol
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
      // Qt's Wayland platform leaves the keypad unmarked; its key symbols
      // (KP_Add, KP_Subtract) tell it from the main keyboard's (plus, minus).
      {Qt::Key_Plus, Qt::NoModifier, false, QEvent::KeyPress, 9, 0xffab},
      {Qt::Key_Minus, Qt::NoModifier, false, QEvent::KeyPress, 8, 0xffad},
      {Qt::Key_Plus, Qt::NoModifier, false, QEvent::KeyPress, 0, 0x2b},
      {Qt::Key_Minus, Qt::NoModifier, false, QEvent::KeyPress, 0, 0x2d},
      {Qt::Key_Plus, Qt::ShiftModifier, false, QEvent::KeyPress, 0, 0xffab},
  };
  const WindowId w = openProgramWindow();
  QMainWindow* frame = qtWindow(w)->frame;
  ASSERT_TRUE(activate(frame));
  for (const Press& p : presses) {
    press(frame, p.key, p.modifiers, p.autoRepeat, p.type, p.symbol);
    const std::vector<int> codes = drainEvents();
    if (p.menuId == 0) {
      EXPECT_TRUE(codes.empty()) << p.key << " " << p.modifiers;
    } else {
      EXPECT_EQ(codes, std::vector<int>{MenuEvent}) << p.key << " " << p.modifiers;
      EXPECT_EQ(eventMenuId(), p.menuId);
    }
  }
}

TEST_F(EventTest, EachAutomaticRepeatGivesOneMoreEvent) {
  const WindowId w = openProgramWindow();
  QMainWindow* frame = qtWindow(w)->frame;
  ASSERT_TRUE(activate(frame));
  press(frame, Qt::Key_Minus, Qt::KeypadModifier);
  for (int i = 0; i < 4; ++i) press(frame, Qt::Key_Minus, Qt::KeypadModifier, true);
  press(frame, Qt::Key_Minus, Qt::KeypadModifier, false, QEvent::KeyRelease);
  EXPECT_EQ(drainEvents(), std::vector<int>(5, MenuEvent));
  EXPECT_EQ(eventMenuId(), 8);
}

TEST_F(EventTest, KeysStillWorkAfterAClickIntoThePicture) {
  const WindowId w = openProgramWindow();
  QtWindow* q = qtWindow(w);
  ASSERT_TRUE(activate(q->frame));
  q->screenArea->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(waitFor([&] { return q->screenArea->hasFocus(); }));
  press(q->frame, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(drainEvents(), std::vector<int>{MenuEvent});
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

TEST_F(EventTest, OnlyKeysInTheTableCanBeShortcuts) {
  const WindowId w = openWindow(50, 50, 200, 200, "t");
  for (int known : {96, 105, 107, 111, int{'A'}, int{'Z'}, int{'0'}, int{'9'}, 112, 123})
    EXPECT_EQ(addKeyboardShortcut(w, known, 42), 1) << known;
  for (int unknown : {0, 95, 108, 124, 999})
    EXPECT_EQ(addKeyboardShortcut(w, unknown, 43), 0) << unknown;
}

}  // namespace
