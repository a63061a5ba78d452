// The open windows of a desktop window system (qt/, win32/): one record of
// the system's own type W per window, with a `handle` member, behind window
// handles. The token windowHandle() gives out is the handle value itself, so
// it names no toolkit object and a stale one names nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/core/handles.h"
#include "platform/types.h"

// The one table of W's windows in the process.
template <typename W>
HandleTable<W>& windowTable() {
  static HandleTable<W> windows(HandleKind::Window);
  return windows;
}

// The record behind a window handle; nullptr for 0, an unknown or a closed one.
template <typename W>
W* windowRecord(s3d::WindowId window) {
  return windowTable<W>().get(window);
}

// The token windowHandle() gives for an open window, 0 for any other.
template <typename W>
s3d::NativeWindow nativeWindowOf(s3d::WindowId window) {
  return windowRecord<W>(window) ? static_cast<s3d::NativeWindow>(window) : 0;
}

// The handle a token from windowHandle() stands for, 0 for none. A token
// wider than a handle is no window, not the window of its low bits.
inline s3d::WindowId windowIdFromNative(s3d::NativeWindow native) {
  return native > UINT32_MAX ? 0 : static_cast<s3d::WindowId>(native);
}

// The open window behind a token from windowHandle(), nullptr when none.
template <typename W>
W* windowFromNative(s3d::NativeWindow native) {
  return windowRecord<W>(windowIdFromNative(native));
}

// The first open window, in table order, for which wanted(record) is true;
// nullptr when none is.
template <typename W, typename F>
W* findWindow(F&& wanted) {
  W* found = nullptr;
  windowTable<W>().forEach([&](s3d::Handle, W* w) {
    if (!found && wanted(*w)) found = w;
  });
  return found;
}

// Closes every open window with the system's closeWindow, which takes it out
// of the table: the handles are gathered first.
template <typename W>
void closeEveryWindow(void (*closeWindow)(s3d::WindowId)) {
  std::vector<s3d::WindowId> open;
  windowTable<W>().forEach([&](s3d::Handle h, W*) { open.push_back(h); });
  for (const s3d::WindowId w : open) closeWindow(w);
}

// A side of a window's inside area as asked for, cut to 1..kMaxPictureSide:
// no picture the program can load is larger.
inline int clampSide(int side) {
  return side < 1 ? 1 : (side > s3d::kMaxPictureSide ? s3d::kMaxPictureSide : side);
}
