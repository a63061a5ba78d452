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
// - Headless: the simulated display, exactly.
// Statistics for a flip more than kFlipStatisticsWindow flips old are too
// late and are dropped; a refresh count of 0 means no information.
#pragma once
#include <cstdint>

namespace s3d {

enum class RefreshSource : std::uint8_t { Unknown, Counter, System, Simulated, Estimated };

constexpr std::uint64_t kFlipStatisticsWindow = 16;

struct DisplayStatistics {
  std::uint64_t presentCount = 0;  // the flip, as numbered by currentFlipNumber()
  std::uint64_t refreshCount = 0;  // the display refresh it was first shown on; 0 none
  std::int64_t counterTime = 0;    // when that refresh began, in clockNow() ticks; 0 unknown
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
