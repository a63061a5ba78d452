// Qt window system: whether one back-buffer pixel of a window is one
// physical pixel, judged from what the window system says, apart from Qt so
// it can be tested.
#pragma once
#include <string>
#include "platform/flip_timing.h"

struct MappingFacts {
  enum class Platform { X11, Wayland, Other } platform = Platform::Other;
  bool waylandSession = false;  // WAYLAND_DISPLAY is set
  int bufferScale = 0;          // the scale the surface's buffers are given; 0 unknown
  int outputScale = 0;          // the output's (whole) scale; 0 unknown
  int modeWidth = 0, modeHeight = 0;        // the output's mode in pixels; 0 unknown
  int logicalWidth = 0, logicalHeight = 0;  // its size in the compositor's units; 0 unknown
};

struct MappingVerdict {
  s3d::PixelMapping mapping = s3d::PixelMapping::NotSaid;
  std::string warning;  // one line for standard error; empty when exact
};

MappingVerdict judgePixelMapping(const MappingFacts& facts);

// Judges a shown window (its frame), tells the flip recorder and, the first
// time a verdict of its kind comes up, says its warning on standard error.
class QWidget;
s3d::PixelMapping qtJudgeWindowMapping(QWidget& frame);
