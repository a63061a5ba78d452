// The menu and keypad commands.
#pragma once
#include <string>

// The file-type list of the "Load Source Pic" requester.
extern const char* const kPictureFilePatterns;

// Shows the picture at `path` as "Load Source Pic" does once that file is
// chosen, with the same messages when it cannot be shown.
void showChosenPicture(const std::string& path);

// Acts on MenuEvent only; every other event code leaves everything as it is.
void handleMenuCommand(int event);
