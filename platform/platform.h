// Process-level set-up and tear-down of the platform layer.
#pragma once
#include <string>

// Prepares object tables and the window system; call once before anything else.
bool platformStartup();
// Frees the platform layer's own memory (releaseAll's object-memory step).
void releasePlatformMemory();
// Writes one line for whoever started the program, on its standard error
// stream: the program's name, ": ", the text and a line end, nothing else
// (no box, nothing to wait for). A process without such a stream (a GUI
// process started from a desktop) may drop the line.
void reportProblem(const std::string& text);
// Ends the process with the exit code; never returns.
[[noreturn]] void platformEndProcess(int exitCode);
