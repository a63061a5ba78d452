// What the desktop window systems (qt/, win32/) realise alike, free of any
// toolkit: the queue behind pollWindowEvent, the desktops as last examined,
// the mouse, which is prepared but never read, and the process's
// reportProblem and releasePlatformMemory. Each system feeds them
// from its own events and monitors.
#pragma once

// Events, in the order they came; a MenuEvent carries its menu id.
void queueWindowEvent(int code, int menuId);
void clearWindowEvents();
bool windowEventsQueued();
// The first queued event's code, 0 when none; a MenuEvent's id becomes
// eventMenuId().
int takeQueuedWindowEvent();

// Desktops: emptied before each examination, then one per display, in
// physical pixels; the primary one is put first.
void clearDesktops();
void addDesktop(int width, int height, bool primary);
int desktopCount();
