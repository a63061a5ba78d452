// Process-level set-up and tear-down of the platform layer.
#pragma once

// Prepares object tables and the window system; call once before anything else.
bool platformStartup();
// Frees the platform layer's own memory (releaseAll's object-memory step).
void releasePlatformMemory();
// Ends the process with the exit code; never returns.
[[noreturn]] void platformEndProcess(int exitCode);
