// The program's two ways of telling the user something, both a message box
// titled "S3D: Info". A leaf: every part of the program may include it.
#pragma once
#include <string>

// Shows the text, releases everything and ends the process with exit code 1.
[[noreturn]] void fatalError(const std::string& text);
// Shows the text and returns.
void showInfo(const std::string& text);
