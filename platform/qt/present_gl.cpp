// Qt window system: the OpenGL surface of a screen area (see present_gl.h).
#include "platform/qt/present_gl.h"

#include <QExposeEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/flip_timing.h"
#include "platform/qt/present_feedback.h"
#include "platform/qt/present_sync.h"

using namespace qtpresent;

namespace {

// Shared by the surface and by the probe in qtOpenGlWanted(), so the probe tests what will be
// used. Interval 1 makes the swap wait for the refresh; one flat quad needs neither depth nor
// stencil.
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

}  // namespace

// Type and format must be set before the native window is created; later changes would not reach
// it.
GlSurface::GlSurface(s3d::WindowId owner) : owner_(owner) {
  setSurfaceType(QSurface::OpenGLSurface);
  setFormat(presentFormat());
}

// The texture and program can only be deleted with their context current, so the program is reset
// here and not left to the member's destructor.
GlSurface::~GlSurface() {
  if (context_ && texture_ && context_->makeCurrent(this)) {
    context_->functions()->glDeleteTextures(1, &texture_);
    program_.reset();
    context_->doneCurrent();
  }
}

void GlSurface::exposeEvent(QExposeEvent*) { renderNow(); }
void GlSurface::resizeEvent(QResizeEvent*) { renderNow(); }

// Draws and swaps at once, for flips and repaints alike. The whole area is cleared to black first,
// so what the frame does not cover, or an area without a frame, shows black.
void GlSurface::renderNow() {
  if (!isExposed() || broken_) return;
  if (!context_ && !prepare()) {
    // A failed preparation is not tried again; the surface then draws nothing more.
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
  // Rows are uploaded whole, so a frame wider than the largest texture cannot be drawn in part.
  // Too many rows can simply be cut off, as the next lines do.
  if (f.pixels && f.width <= maxTextureSize_) {
    Visible v = visiblePart(areaWidth, areaHeight, f);
    v.height = std::min(v.height, maxTextureSize_);
    if (v.width > 0 && v.height > 0) draw(gl, f, v, areaWidth, areaHeight);
  }
  // Feedback belongs to the surface's next commit, which the swap makes, so asking after the swap
  // would catch a later frame.
  if (presentingNow()) qtAskPresentFeedback(this);
  context_->swapBuffers(this);
  if (presentingNow() && flipRecording()) qtNoteSwapCounter();
  if (f.pixels) logFrame(true);
}

// Builds everything in locals and hands over context and program only at the end, so a set
// context_ means draw() has a linked program.
bool GlSurface::prepare() {
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(format());
  if (!context->create() || !context->makeCurrent(this)) return false;
  auto program = std::make_unique<QOpenGLShaderProgram>();
  if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
      !program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader))
    return false;
  // Locations take effect at linking, so they are bound before it; draw() relies on 0 and 1.
  program->bindAttributeLocation("position", 0);
  program->bindAttributeLocation("texel", 1);
  if (!program->link()) return false;
  QOpenGLFunctions* gl = context->functions();
  gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  gl->glGenTextures(1, &texture_);
  gl->glBindTexture(GL_TEXTURE_2D, texture_);
  // The default minifying filter expects mipmaps, and without them the texture would be
  // incomplete. Nearest keeps the 1:1 pixels exact.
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
void GlSurface::draw(QOpenGLFunctions* gl, const FrameView& f, const Visible& v, int areaWidth,
                     int areaHeight) {
  gl->glBindTexture(GL_TEXTURE_2D, texture_);
  const int rows = std::min(f.height, maxTextureSize_);
  // Storage is allocated anew only when the frame's size changes; otherwise the upload below
  // reuses it.
  if (textureWidth_ != f.width || textureHeight_ != rows) {
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, f.width, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    textureWidth_ = f.width;
    textureHeight_ = rows;
  }
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The first visible row lands in texture row 0, so sourceY moves only the source pointer and t
  // starts at 0. Columns are not shifted, so s starts at sourceX.
  gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.width, v.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      f.pixels + static_cast<std::size_t>(v.sourceY) * f.width);
  const float s0 = float(v.sourceX) / textureWidth_, s1 = float(v.sourceX + v.width) / textureWidth_;
  const float t0 = 0.0f, t1 = float(v.height) / textureHeight_;
  // Pixels to clip coordinates: in an area 800 wide, x 80 and width 640 give -0.8 and 0.8. y is
  // turned over, as pixel rows count downwards.
  const float x0 = 2.0f * v.x / areaWidth - 1.0f, x1 = 2.0f * (v.x + v.width) / areaWidth - 1.0f;
  const float y0 = 1.0f - 2.0f * v.y / areaHeight, y1 = 1.0f - 2.0f * (v.y + v.height) / areaHeight;
  // Position and texel for top left, top right, bottom left, bottom right, the order a triangle
  // strip needs. The array is read at the draw call, so it must live until then.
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

// S3D_NO_GL unset, empty or 0 leaves OpenGL allowed. A context must then not only be created but
// also made current, tried on an offscreen surface before any window depends on it.
bool qtOpenGlWanted() {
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
