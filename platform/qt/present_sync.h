// Qt window system: what it can learn about when a flip reached the
// display, handed to the flip recorder (platform/flip_timing.h). Called only
// while a flip report is recorded.
#pragma once

class QWidget;

// After the buffer swap of a flip, with the OpenGL context still current:
// the GLX_OML_sync_control refresh counter, once it is seen to move.
void qtNoteSwapCounter();
// The refresh rate the system gives for the screen the widget is on.
void qtNoteScreenRate(const QWidget* widget);
