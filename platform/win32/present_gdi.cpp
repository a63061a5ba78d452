// The GDI path: the visible part of the back buffer copied with
// SetDIBitsToDevice, the rest of the client area filled black. The wait
// for the vertical blank is present_vblank's.
#include "platform/win32/present_gdi.h"

using namespace s3d;

void gdiShow(HWND hwnd, HDC dc, const PlacedFrame& frame) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const VisiblePart v = visiblePart(frame, client.right, client.bottom);
  const int saved = SaveDC(dc);
  if (v.width > 0) ExcludeClipRect(dc, v.x, v.y, v.x + v.width, v.y + v.height);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RestoreDC(dc, saved);
  if (v.width <= 0 || v.height <= 0) return;
  // The visible rows alone as a top-down picture, so the source rectangle
  // is the whole of it and the row order cannot be misread.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = frame.width;
  info.bmiHeader.biHeight = -v.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const Pixel* rows = frame.pixels + static_cast<std::size_t>(v.sourceY) * frame.width;
  SetDIBitsToDevice(dc, v.x, v.y, static_cast<DWORD>(v.width), static_cast<DWORD>(v.height), v.sourceX, 0, 0,
                    static_cast<UINT>(v.height), rows, &info, DIB_RGB_COLORS);
  // The two half-frames of a loop iteration come without a message in
  // between: each must be out of GDI's batch before the next is drawn.
  GdiFlush();
}
