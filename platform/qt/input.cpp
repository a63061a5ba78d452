// Qt window system: the keyboard (the mouse, never read, is the shared one
// of platform/shared/desktop_window_system.cpp).
//
// Keyboard shortcuts. A shortcut is a virtual key and a
// menu id; a press of that key without Shift, Ctrl or Alt while the window is
// active queues MenuEvent, once per press and once per automatic repeat.
// Keys are caught by a filter on the application object, because a key
// sequence cannot tell the keypad's + from the main keyboard's on every
// window system, and so that keys reach us wherever the focus is inside the
// window. Only the keys in the table below can be shortcuts.
#include "platform/qt/input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QObject>

#include "platform/qt/qt_windows.h"
#include "platform/windowing.h"

using namespace s3d;

namespace {

struct KeyName {
  int virtualKey;
  int qtKey;
  bool keypad;
};

constexpr KeyName kKeys[] = {
    {96, Qt::Key_0, true},          {97, Qt::Key_1, true},     {98, Qt::Key_2, true},
    {99, Qt::Key_3, true},          {100, Qt::Key_4, true},    {101, Qt::Key_5, true},
    {102, Qt::Key_6, true},         {103, Qt::Key_7, true},    {104, Qt::Key_8, true},
    {105, Qt::Key_9, true},         {106, Qt::Key_Asterisk, true},
    {107, Qt::Key_Plus, true},      {109, Qt::Key_Minus, true},
    {110, Qt::Key_Period, true},    {111, Qt::Key_Slash, true},
};

// F10, or Alt pressed and let go with no other key between, opens the
// active window's first drop-down menu, as in every desktop program; the
// arrow keys then move through the bar. Qt's own styles here do neither.
bool openMenuBar() {
  QtWindow* w = qtActiveWindow();
  if (!w || !w->menuBar || w->menuBar->actions().isEmpty()) return false;
  w->menuBar->setActiveAction(w->menuBar->actions().first());
  return true;
}

class KeyFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Alt || !altAlone_ || key->isAutoRepeat()) return false;
      altAlone_ = false;
      return openMenuBar();
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    altAlone_ = key->key() == Qt::Key_Alt;
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier && openMenuBar()) return true;
    if (!shortcutModifiersFree(key->modifiers())) return false;
    // Qt's Wayland platform does not mark keypad keys; their key symbols
    // (XKB_KEY_KP_Space to XKB_KEY_KP_9, as on X11) do.
    const quint32 symbol = key->nativeVirtualKey();
    const bool keypadSymbol = symbol >= 0xff80 && symbol <= 0xffb9;
    const int virtualKey =
        virtualKeyOf(key->key(), key->modifiers() | (keypadSymbol ? Qt::KeypadModifier : Qt::NoModifier));
    if (virtualKey == 0) return false;
    QtWindow* w = qtActiveWindow();
    if (!w) return false;
    for (const auto& [vk, menuId] : w->shortcuts) {
      if (vk != virtualKey) continue;
      queueWindowEvent(MenuEvent, menuId);
      return true;  // consumed, so the widgets inside never see it twice
    }
    return false;
  }

 private:
  bool altAlone_ = false;
};

KeyFilter* filter = nullptr;

}  // namespace

int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  for (const KeyName& k : kKeys)
    if (k.qtKey == qtKey && k.keypad == keypad) return k.virtualKey;
  if (keypad) return 0;
  // Letters, digits and function keys share their codes or a fixed offset.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
  return 0;
}

bool shortcutModifiersFree(Qt::KeyboardModifiers modifiers) {
  return !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

void qtInstallKeyFilter() {
  if (filter || !QApplication::instance()) return;
  filter = new KeyFilter;
  QApplication::instance()->installEventFilter(filter);
}

void qtRemoveKeyFilter() {
  if (!filter) return;
  if (QApplication::instance()) QApplication::instance()->removeEventFilter(filter);
  delete filter;
  filter = nullptr;
}

int addKeyboardShortcut(WindowId window, int virtualKey, int menuId) {
  QtWindow* w = qtWindow(window);
  if (!w) return 0;
  bool known = false;
  for (const KeyName& k : kKeys) known = known || k.virtualKey == virtualKey;
  known = known || (virtualKey >= 'A' && virtualKey <= 'Z') ||
          (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 112 && virtualKey <= 123);
  if (!known) return 0;
  qtInstallKeyFilter();
  w->shortcuts.emplace_back(virtualKey, menuId);
  return 1;
}

void releaseKeyboard() { qtRemoveKeyFilter(); }
