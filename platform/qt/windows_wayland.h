// The Qt window system's Wayland part of the pixel mapping.
#pragma once
#include "platform/qt/windows_pixel_mapping.h"

class QWidget;

// The facts only Wayland can give: buffer and output scale, the output's
// mode and logical size. False when not on Wayland.
bool qtWaylandMappingFacts(QWidget& frame, MappingFacts& facts);
