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
    // Wraps the buffer without copying; its ratio makes one pixel one
    // physical pixel whatever the display's scale factor.
    QImage image(reinterpret_cast<const uchar*>(f.pixels), f.width, f.height,
                 static_cast<qsizetype>(f.width) * 4, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(v.x / ratio, v.y / ratio), image,
                      QRectF(v.sourceX, v.sourceY, v.width, v.height));
    logFrame(false);
  }

 private:
  s3d::WindowId owner_;
};

}  // namespace

QWidget* makeRasterView(s3d::WindowId owner, QWidget* parent) { return new RasterView(owner, parent); }

}  // namespace qtpresent
