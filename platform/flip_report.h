// The flip report: every flip of the session recorded and analysed, written
// as JSON when the program ends, with one summary line on standard error.
// Without startFlipReport nothing is recorded and nothing is written.
#pragma once
#include <string>

// Starts recording; the file is made (emptied) now so a path that cannot be
// written is known at once. False, with the reason, when it cannot be made.
bool startFlipReport(const std::string& path, std::string& reason);
// Writes the report and the summary line; once, and only when started.
// The window systems call it as the process ends.
void finishFlipReport();
// The renderer says which half-frame the next flip shows: 0 even columns,
// 1 odd columns. Any other flip is no half-frame.
void noteHalfFrame(int parity);
