// Keyboard shortcuts of the Qt window system: which key press stands for
// which virtual key. Kept apart so the mapping can be tested on its own.
#pragma once
#include <Qt>

// The virtual key a key press stands for, 0 when it stands for none we know
// (the keypad keys are told from the main keyboard's by the keypad flag).
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
// Shortcuts fire only with no Shift, Ctrl or Alt held.
bool shortcutModifiersFree(Qt::KeyboardModifiers modifiers);

// The keypad filter on the application object.
void qtInstallKeyFilter();
void qtRemoveKeyFilter();
