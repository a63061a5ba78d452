// What a window system tells the flip recorder about its presents. Only
// called while a flip report is being recorded (flipRecording()); each call
// costs a few stores.
//
// A realisation hands in the frame statistics of its presentation as soon
// as it has them, for the flip they describe:
// - Qt/X11 with OpenGL: after the buffer swap, the refresh counter of
//   GLX_OML_sync_control (msc, and its time ust) once the counter is seen
//   to move.
// - Win32: the swap chain's frame statistics on the Direct3D path
//   (present count, present refresh count, their counter time); the GDI
//   path has none, as the system does not say which refresh a GDI drawing
//   reached. The statistics arrive late, for a
//   present some flips back: map the present count to the number that
//   currentFlipNumber() gave when that present was made. E_NOTIMPL (Wine)
//   or a refresh count of 0 means no information: hand in nothing, and the
//   report falls back to return times and says so.
// - Qt on Wayland: the compositor's presentation feedback, one event per
//   flip: presented (its refresh counter only where the flags and the
//   counter show that it moves) or discarded (never reached the screen).
// - Headless: the simulated display, exactly.
// Statistics for a flip more than kFlipStatisticsWindow flips old are too
// late and are dropped; a refresh count of 0 means no refresh known.
#pragma once
#include <cstdint>

namespace s3d {

enum class RefreshSource : std::uint8_t { Unknown, Counter, System, Simulated, Estimated };

// Whether one back-buffer pixel is one physical pixel, as the window system
// knows it for a window; the report keeps the worst it was told (scaled
// over unknown over exact).
enum class PixelMapping : std::uint8_t { NotSaid, Exact, Unknown, Scaled };

constexpr std::uint64_t kFlipStatisticsWindow = 16;

// What presentation feedback said of a flip: shown (with or without a
// refresh counter worth trusting), or discarded, never shown at all.
enum class FlipOutcome : std::uint8_t { NotSaid, Presented, Discarded };

struct DisplayStatistics {
  std::uint64_t presentCount = 0;  // the flip, as numbered by currentFlipNumber()
  std::uint64_t refreshCount = 0;  // the display refresh it was first shown on; 0 none
  std::int64_t counterTime = 0;    // when that refresh began, in clockNow() ticks; 0 unknown
  FlipOutcome outcome = FlipOutcome::NotSaid;  // presentation feedback only
};

}  // namespace s3d

// True while a flip report is being recorded.
bool flipRecording();
// The number of the flip being presented now (1 for the first), 0 outside
// a flip or when not recording.
std::uint64_t currentFlipNumber();
void noteDisplayStatistics(const s3d::DisplayStatistics& statistics);
// The display's refresh period as the realisation knows it; a period from
// the refresh counter wins over one from the system settings.
void noteRefreshPeriod(double seconds, s3d::RefreshSource source);
// Where the statistics come from, named in the report (e.g. "presentation
// feedback"); told once a source answers, before or after the first flip.
void noteFeedbackSource(const char* name);
// Told for each window as it opens; recorded whether or not a report runs
// yet, as windows open before the first flip.
void notePixelMapping(s3d::PixelMapping mapping);
// The flip being presented now does not reach the display (the window is
// minimised or hidden, or no device can be made); it still counts.
void noteFlipNotShown();
// The system call the realisation waits for the vertical blank with, where
// it waits itself rather than inside its present; named with the timing
// source. The last one told stands.
void noteVerticalBlankWait(const char* name);
// The window system and the path its presents take ("Qt X11" and "OpenGL",
// "Win32" and "Direct3D 11", "headless" and "simulated display"), told as
// a frame is presented; a few compares when nothing changed. A path that
// changes is kept in order (Direct3D 11, then GDI).
void notePresentationPath(const char* windowSystem, const char* path);
// A problem of the presentation, for the report (the realisation says it
// once; the last one told stands).
void notePresentProblem(const char* text);
