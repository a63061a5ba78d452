// The way out: releasing everything, in order, and the end of a start-up
// that cannot go on.
#pragma once
#include <string>

// Frees whatever still exists, by kind, in a fixed order; safe at any point
// of start-up.
void releaseAll();
// Shows the text (titled "S3D: Info"; in an unattended run it says it, as
// showInfo does), releases everything and ends the process with exit code 1.
[[noreturn]] void fatalError(const std::string& text);
