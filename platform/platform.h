// Process-level set-up and tear-down of the platform layer.
#pragma once
#include <string>
#include <vector>

// Prepares object tables and the window system; call once before anything else.
bool platformStartup();
// Frees every object of the shared drawing core (screen, sprites, quads,
// files, decoder list) and forgets what it kept between calls, as in a fresh
// process; injected faults, the clock and the random seed stay as set.
// Start-up and test fixtures call it; platform/core/core_reset.cpp lists
// the state it covers.
void resetCore();
// Frees the platform layer's own memory (releaseAll's object-memory step).
void releasePlatformMemory();
// Writes one line for whoever started the program, on its standard error
// stream: the program's name, ": ", the text and a line end, nothing else
// (no box, nothing to wait for). A process without such a stream (a GUI
// process started from a desktop) may drop the line.
void reportProblem(const std::string& text);
// Says why the program will not run (a usage line, a refused argument)
// where whoever started it sees it: on its standard error stream as given,
// with a line end; where the program has none that a user would see (a
// GUI program started from the Windows desktop), in a message box that
// waits for OK. Usable before platformStartup.
void reportStartupError(const std::string& text);
// The program's command-line arguments as UTF-8 texts, its own name
// first, taken from what main was given where that is already UTF-8; on
// Windows, where main's argv is in the ANSI code page and would mangle a
// name outside it, from the system's wide command line.
std::vector<std::string> programArguments(int argc, char** argv);
// Writes one line of the program's output (its version) where whoever
// started it sees it: its standard output as given, with a line end; where
// the program has none that a user would see (a GUI program started from
// the Windows desktop), in a message box that waits for OK. Usable before
// platformStartup.
void reportStartupOutput(const std::string& text);
// Ends the process with the exit code; never returns.
[[noreturn]] void platformEndProcess(int exitCode);
