// The menu and keypad commands.
#pragma once
#include <string>
#include "render/effect_table.h"

// The file-type list of the "Load Source Pic" requester.
extern const char* const kPictureFilePatterns;

// Shows the picture at `path` as "Load Source Pic" does once that file is
// chosen, with the same messages when it cannot be shown.
void showChosenPicture(const std::string& path);

// What choosing the effect from the PictureEffect menu does: its mode, the
// picture reloaded, presented, rezoomed and sliced, black after it where the
// effect starts on black.
void chooseEffect(const s3d::EffectRow& effect);

// Acts on MenuEvent only; every other event code leaves everything as it is.
void handleMenuCommand(int event);
