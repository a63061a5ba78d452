// The menu and keypad commands.
#pragma once

// The file-type list of the "Load Source Pic" requester.
extern const char* const kPictureFilePatterns;

// Acts on MenuEvent only; every other event code leaves everything as it is.
void handleMenuCommand(int event);
