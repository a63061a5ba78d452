// The effects, one row each: the menu, the command line, s3dframes and the
// renderer all read this table, so a new effect is one row here and its two
// half-frame routines.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include "app/app_state.h"

namespace s3d {

struct EffectRow {
  EffectMode mode;       // also the menu item's id
  const char* menuText;  // as the PictureEffect menu shows it
  const char* name;      // on the command line: --effect NAME
  // What each half-frame draws between beginQuads and endQuads, even columns
  // first; none for an effect that only presents the picture.
  void (*even)();
  void (*odd)();
  bool startsOnBlack;  // chosen, it clears the screen after presenting
};

// The rows in the order of the menu.
std::span<const EffectRow> effectTable();
// The row of a mode or menu id, or of a command-line name; null when none.
const EffectRow* effectRow(int mode);
const EffectRow* effectNamed(std::string_view name);

}  // namespace s3d
