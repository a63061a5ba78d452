// The flip report: every flip of the session recorded and analysed, written
// as JSON when the program ends, with one summary line on standard error.
// Without startFlipReport nothing is recorded and nothing is written.
#pragma once
#include <cstdint>
#include <string>

namespace s3d {
// Pauses of the program's own: while one lasts the program draws no
// half-frames on time by its own choice, so an interval that spans one is
// a pause, not a stall. Kinds are bits and may overlap.
enum FlipPause : std::uint8_t {
  PauseMenu = 1,        // a menu is open
  PauseDialog = 2,      // a file dialog or a message box is open
  PauseWindowDrag = 4,  // the window is being moved
  PauseNoEffect = 8,    // no effect is running
};
}  // namespace s3d

// Starts recording; the file is made (emptied) now so a path that cannot be
// written is known at once. False, with the reason, when it cannot be made.
// A name ending in .html gives a page there (the summary, the chart of every
// recorded interval, a histogram) and the JSON beside it, the same name
// ending in .json.
bool startFlipReport(const std::string& path, std::string& reason);
// Writes the report and the summary line; once, and only when started.
// The window systems call it as the process ends.
void finishFlipReport();
// Start-up apart: flips handed over before the first flip shown has
// settled this long are counted apart (their late flips by time) and judged
// by nothing, as the window system's first moments (mapping, first
// exposures) are not the display's. Before the first flip; without it every
// flip is judged.
void settleFlipReport(double seconds);
constexpr double kStartUpSettleSeconds = 0.5;
// What an unattended run fails on (--fail-on): kinds are bits. The process
// then ends with 8 plus the kinds the report found failed: 9 late flips, 10
// eye swaps, 12 a cadence other than one refresh per half-frame, sums where
// there are several. Where none failed but one asked for could not be
// judged (no refresh information for each flip), it ends with 4.
enum FlipFailure : std::uint8_t { FailLate = 1, FailSwap = 2, FailCadence = 4 };
constexpr int kFlipFailureExitBase = 8;
constexpr int kFlipNotJudgedExit = 4;
void failFlipReportOn(std::uint8_t kinds);
// Once finishFlipReport has run: 0 when every kind asked for was judged
// clean (or none was asked for, or no report ran), else the exit code above.
int flipReportExitCode();
// A message of the program's (a box's text, or in an unattended run the
// line said instead): kept for the report's problems, the first few dozen.
void noteFlipReportProblem(const std::string& text);

// The renderer says which half-frame the next flip shows: 0 even columns,
// 1 odd columns. Any other flip is no half-frame.
void noteHalfFrame(int parity);
// What the program runs, for the report's account of the run: told when an
// effect starts, and again when the picture or the shifts change under it.
// effect: its command-line name; picture: its path (the report keeps the
// file name). Nothing while no report is recorded.
void noteFlipRunEffect(const char* effect, const std::string& picture, std::int32_t shiftA, std::int32_t shiftB);

// A pause of one kind begins (true) or ends (false). Cheap, and nothing
// while no report is recorded; the window systems call it around their
// modal loops, the program while no effect runs.
void noteFlipPause(s3d::FlipPause kind, bool paused);
