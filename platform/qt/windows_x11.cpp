// Qt window system on X11: a window's inside area in exact physical pixels.
// Qt sizes windows in device-independent units, so at a scale factor such
// as 1.25 or 2 many physical sizes cannot be asked for at all, and at 1.5 Qt
// asks the window manager for a resize increment of two pixels, which it
// rounds down. The size is therefore also given to the X server and the
// window manager directly, in pixels: fixed minimum and maximum, that size
// as base and a step of one.
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>

#include "platform/qt/windows_x11.h"

namespace {
// WM_NORMAL_HINTS: flags and the fields used, as 32-bit words.
constexpr std::uint32_t kMinSize = 1u << 4, kMaxSize = 1u << 5, kResizeIncrement = 1u << 6, kBaseSize = 1u << 8;
constexpr int kHintWords = 18;
}  // namespace

bool qtSetNativeInsideSize(QWidget& frame, int width, int height) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !frame.testAttribute(Qt::WA_WState_Created))
    return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  const auto window = static_cast<xcb_window_t>(frame.winId());
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  std::uint32_t hints[kHintWords] = {};
  hints[0] = kMinSize | kMaxSize | kResizeIncrement | kBaseSize;
  hints[5] = w, hints[6] = h;    // minimum
  hints[7] = w, hints[8] = h;    // maximum
  hints[9] = 1, hints[10] = 1;   // increment
  hints[15] = w, hints[16] = h;  // base
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                      32, kHintWords, hints);
  const std::uint32_t size[] = {w, h};
  xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(connection);
  return true;
}
