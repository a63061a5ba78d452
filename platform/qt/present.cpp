// Qt window system: the screen area below the menu bar and the two steps of
// a flip that belong to the window system. The back buffer is shown 1:1 in
// physical pixels at the screen's offset, clipped to the area; the rest of
// the area is black. With an OpenGL context the area is a GL surface
// (texture upload, one quad, buffer swap with swap interval 1, so a real
// driver waits for the vertical blank inside the swap); otherwise, or with
// S3D_NO_GL=1, or on the offscreen platform, a raster widget painted with
// QPainter, which cannot wait for the vertical blank at all.
// Assumes a little-endian host (the XRGB words are uploaded as bytes).
//
// S3D_FLIP_LOG=<file>: every frame of the screen actually drawn to the
// window appends "<seconds> <gl|raster> <present|repaint>" (seconds from
// CLOCK_MONOTONIC; present for a flip, repaint when the window system asked),
// so the time to the first frame can be seen from outside. It is the raw
// form; the flip report (--flip-report) is where flips are timed and judged.
#include <QApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/diagnostics.h"
#include "platform/flip_timing.h"
#include "platform/qt/present_sync.h"
#include "platform/qt/qt_windows.h"

namespace {

// The window the screen is shown in, and the buffer's offset in its area.
struct Attachment {
  Window window = 0;
  int x = 0, y = 0;
  // The buffer being presented right now; otherwise the core's back buffer.
  const Pixel* presenting = nullptr;
  int presentingWidth = 0, presentingHeight = 0;
} attached;

struct FrameView {
  const Pixel* pixels = nullptr;
  int width = 0, height = 0;
};

FrameView frameFor(Window owner) {
  FrameView f;
  if (owner == 0 || owner != attached.window) return f;
  if (attached.presenting) return {attached.presenting, attached.presentingWidth, attached.presentingHeight};
  f.pixels = screenPixels(&f.width, &f.height);
  if (!f.pixels || f.width <= 0 || f.height <= 0) return FrameView{};
  return f;
}

// The part of a width x height buffer placed at (x, y) that falls inside an
// area of areaWidth x areaHeight, all in physical pixels.
struct Visible {
  int sourceX = 0, sourceY = 0, x = 0, y = 0, width = 0, height = 0;
};

Visible visiblePart(int areaWidth, int areaHeight, int x, int y, int width, int height) {
  const std::int64_t left = std::max<std::int64_t>(x, 0);
  const std::int64_t top = std::max<std::int64_t>(y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, areaWidth);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, areaHeight);
  Visible v;
  if (right <= left || bottom <= top) return v;
  v.x = static_cast<int>(left);
  v.y = static_cast<int>(top);
  v.sourceX = static_cast<int>(left - x);
  v.sourceY = static_cast<int>(top - y);
  v.width = static_cast<int>(right - left);
  v.height = static_cast<int>(bottom - top);
  return v;
}

void logFrame(bool openGl) {
  static std::FILE* log = [] {
    const char* path = std::getenv("S3D_FLIP_LOG");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!log) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(log, "%lld.%06ld %s %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
               openGl ? "gl" : "raster", attached.presenting ? "present" : "repaint");
  std::fflush(log);
}

int physicalSize(int logical, double ratio) {
  return static_cast<int>(std::lround(logical * ratio));
}

// ---- raster -------------------------------------------------------------

class RasterView : public QWidget {
 public:
  RasterView(Window owner, QWidget* parent) : QWidget(parent), owner_(owner) {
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
    const Visible v = visiblePart(physicalSize(width(), ratio), physicalSize(height(), ratio),
                                  attached.x, attached.y, f.width, f.height);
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
  ::Window owner_;
};

// ---- OpenGL -------------------------------------------------------------

QSurfaceFormat presentFormat() {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setSwapInterval(1);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  return format;
}

constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 texel;
varying vec2 uv;
void main() {
  uv = texel;
  gl_Position = vec4(position, 0.0, 1.0);
})";

// The XRGB words arrive as bytes B, G, R, X in the r, g, b, a channels.
constexpr const char* kFragmentShader = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
uniform sampler2D picture;
varying vec2 uv;
void main() {
  vec4 c = texture2D(picture, uv);
  gl_FragColor = vec4(c.b, c.g, c.r, 1.0);
})";

class GlSurface : public QWindow {
 public:
  explicit GlSurface(::Window owner) : owner_(owner) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(presentFormat());
  }

  ~GlSurface() override {
    if (context_ && texture_ && context_->makeCurrent(this)) {
      context_->functions()->glDeleteTextures(1, &texture_);
      program_.reset();
      context_->doneCurrent();
    }
  }

  void renderNow() {
    if (!isExposed() || broken_) return;
    if (!context_ && !prepare()) {
      broken_ = true;
      return;
    }
    if (!context_->makeCurrent(this)) return;
    QOpenGLFunctions* gl = context_->functions();
    const double ratio = devicePixelRatio();
    const int areaWidth = physicalSize(width(), ratio), areaHeight = physicalSize(height(), ratio);
    gl->glViewport(0, 0, areaWidth, areaHeight);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    const FrameView f = frameFor(owner_);
    if (f.pixels && f.width <= maxTextureSize_) {
      Visible v = visiblePart(areaWidth, areaHeight, attached.x, attached.y, f.width, f.height);
      v.height = std::min(v.height, maxTextureSize_);
      if (v.width > 0 && v.height > 0) draw(gl, f, v, areaWidth, areaHeight);
    }
    context_->swapBuffers(this);
    if (attached.presenting && flipRecording()) qtNoteSwapCounter();
    if (f.pixels) logFrame(true);
  }

 protected:
  void exposeEvent(QExposeEvent*) override { renderNow(); }
  void resizeEvent(QResizeEvent*) override { renderNow(); }

 private:
  bool prepare() {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format());
    if (!context->create() || !context->makeCurrent(this)) return false;
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader))
      return false;
    program->bindAttributeLocation("position", 0);
    program->bindAttributeLocation("texel", 1);
    if (!program->link()) return false;
    QOpenGLFunctions* gl = context->functions();
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    gl->glGenTextures(1, &texture_);
    gl->glBindTexture(GL_TEXTURE_2D, texture_);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    context_ = std::move(context);
    program_ = std::move(program);
    return true;
  }

  // Uploads the visible rows (whole rows, so they are contiguous) and draws
  // the visible columns of them as one quad placed on whole pixels.
  void draw(QOpenGLFunctions* gl, const FrameView& f, const Visible& v, int areaWidth,
            int areaHeight) {
    gl->glBindTexture(GL_TEXTURE_2D, texture_);
    const int rows = std::min(f.height, maxTextureSize_);
    if (textureWidth_ != f.width || textureHeight_ != rows) {
      gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, f.width, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr);
      textureWidth_ = f.width;
      textureHeight_ = rows;
    }
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.width, v.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        f.pixels + static_cast<std::size_t>(v.sourceY) * f.width);
    const float s0 = float(v.sourceX) / textureWidth_, s1 = float(v.sourceX + v.width) / textureWidth_;
    const float t0 = 0.0f, t1 = float(v.height) / textureHeight_;
    const float x0 = 2.0f * v.x / areaWidth - 1.0f, x1 = 2.0f * (v.x + v.width) / areaWidth - 1.0f;
    const float y0 = 1.0f - 2.0f * v.y / areaHeight, y1 = 1.0f - 2.0f * (v.y + v.height) / areaHeight;
    const float corners[] = {x0, y0, s0, t0, x1, y0, s1, t0, x0, y1, s0, t1, x1, y1, s1, t1};
    program_->bind();
    program_->setUniformValue("picture", 0);
    program_->enableAttributeArray(0);
    program_->enableAttributeArray(1);
    program_->setAttributeArray(0, GL_FLOAT, corners, 2, 4 * sizeof(float));
    program_->setAttributeArray(1, GL_FLOAT, corners + 2, 2, 4 * sizeof(float));
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program_->disableAttributeArray(0);
    program_->disableAttributeArray(1);
    program_->release();
  }

  ::Window owner_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  GLuint texture_ = 0;
  GLint maxTextureSize_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;
  bool broken_ = false;
};

bool openGlWanted() {
  const char* off = std::getenv("S3D_NO_GL");
  if (off && *off && std::string(off) != "0") return false;
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return false;
  QOpenGLContext probe;
  probe.setFormat(presentFormat());
  if (!probe.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(probe.format());
  surface.create();
  if (!probe.makeCurrent(&surface)) return false;
  probe.doneCurrent();
  return true;
}

GlSurface* surfaceOf(QtWindow* w) {
  if (!w || !w->screenArea) return nullptr;
  return static_cast<GlSurface*>(w->screenArea->property("s3dSurface").value<QObject*>());
}

void refresh(Window window) {
  QtWindow* w = qtWindow(window);
  if (!w || !w->screenArea) return;
  if (GlSurface* surface = surfaceOf(w)) surface->renderNow();
  else w->screenArea->repaint();
}

}  // namespace

bool qtUsesOpenGl() {
  static const bool use = QGuiApplication::instance() && openGlWanted();
  return use;
}

QWidget* qtMakeScreenArea(Window owner, QWidget* parent) {
  if (qtUsesOpenGl()) {
    auto* surface = new GlSurface(owner);
    QWidget* container = QWidget::createWindowContainer(surface, parent);
    container->setProperty("s3dSurface", QVariant::fromValue<QObject*>(surface));
    container->setFocusPolicy(Qt::ClickFocus);
    return container;
  }
  return new RasterView(owner, parent);
}

void qtForgetScreen(Window window) {
  if (window == attached.window) attached = Attachment{};
}

bool backendAttachScreen(NativeWindow native, int offsetX, int offsetY) {
  QtWindow* w = qtWindowFromNative(native);
  if (!w) return false;
  const Window previous = attached.window;
  attached = Attachment{};
  attached.window = w->handle;
  attached.x = offsetX;
  attached.y = offsetY;
  if (previous != w->handle) refresh(previous);
  return true;
}

void backendDetachScreen() {
  const Window previous = attached.window;
  attached = Attachment{};
  refresh(previous);
}

// The OpenGL path waits inside the buffer swap of backendPresent, where the
// driver knows the vertical blank; the raster path has no way to wait.
void backendWaitForVerticalBlank() {}

void backendPresent(const Pixel* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || !qtWindow(attached.window)) return;
  attached.presenting = pixels;
  attached.presentingWidth = width;
  attached.presentingHeight = height;
  if (flipRecording()) qtNoteScreenRate(qtWindow(attached.window)->screenArea);
  // The loop does not return to Qt between the two flips of a frame, so the
  // frame is drawn and shown here, not merely scheduled.
  refresh(attached.window);
  attached.presenting = nullptr;
}
