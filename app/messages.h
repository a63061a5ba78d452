// The program's way of telling the user something: a message box titled
// "S3D: Info". A leaf: it calls only the seam, so every part of the program
// may include it. (The fatal error, which also releases everything, is the
// shell's: app/release.h.)
#pragma once
#include <string>

// Shows the text and returns.
void showInfo(const std::string& text);
