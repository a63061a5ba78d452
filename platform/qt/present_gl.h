// Internal to the Qt window system: the OpenGL surface of a screen area.
// Texture upload, one quad, buffer swap with swap interval 1, so a real
// driver waits for the vertical blank inside the swap. Assumes a
// little-endian host (the XRGB words are uploaded as bytes).
#pragma once
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QWindow>
#include <memory>

#include "platform/qt/present.h"

class GlSurface : public QWindow {
 public:
  explicit GlSurface(s3d::WindowId owner);
  ~GlSurface() override;
  // Draws the current frame and swaps; a surface that cannot get a context
  // stays black for good.
  void renderNow();

 protected:
  void exposeEvent(QExposeEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  bool prepare();
  void draw(QOpenGLFunctions* gl, const qtpresent::FrameView& f, const qtpresent::Visible& v,
            int areaWidth, int areaHeight);

  s3d::WindowId owner_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  GLuint texture_ = 0;
  GLint maxTextureSize_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;
  bool broken_ = false;
};

// True when this process can present through OpenGL and S3D_NO_GL does not
// forbid it; false on the offscreen and minimal platforms.
bool qtOpenGlWanted();
