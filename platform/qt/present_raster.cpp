// Qt window system: the raster surface of a screen area, a widget painted
// with QPainter. It cannot wait for the vertical blank at all.
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/qt/present.h"

namespace qtpresent {

namespace {

class RasterView : public QWidget {
 public:
  RasterView(s3d::WindowId owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const FrameView f = frameFor(owner_);
    if (!f.pixels) return;
    const double ratio = devicePixelRatioF();
    const Visible v = visiblePart(physicalSize(width(), ratio), physicalSize(height(), ratio), f);
    if (v.width <= 0) return;
    copyOpaque(f, v);
    // Its ratio makes one pixel one physical pixel whatever the display's
    // scale factor.
    shown_.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(v.x / ratio, v.y / ratio), shown_);
    logFrame(false);
  }

 private:
  // The back buffer leaves a pixel's top byte 0, where Qt's RGB32 wants
  // 0xff: painted as it is into a backing store with an alpha channel (as
  // on Wayland) those pixels are transparent and the compositor adds them
  // to what lies below. The visible part is therefore copied with the top
  // byte set, into an image kept from one frame to the next.
  void copyOpaque(const FrameView& f, const Visible& v) {
    if (shown_.width() != v.width || shown_.height() != v.height)
      shown_ = QImage(v.width, v.height, QImage::Format_RGB32);
    for (int y = 0; y < v.height; ++y) {
      const s3d::Pixel* from = f.pixels + static_cast<std::size_t>(v.sourceY + y) * f.width + v.sourceX;
      auto* to = reinterpret_cast<QRgb*>(shown_.scanLine(y));
      for (int x = 0; x < v.width; ++x) to[x] = from[x] | 0xFF000000u;
    }
  }

  s3d::WindowId owner_;
  QImage shown_;
};

}  // namespace

QWidget* makeRasterView(s3d::WindowId owner, QWidget* parent) { return new RasterView(owner, parent); }

}  // namespace qtpresent
