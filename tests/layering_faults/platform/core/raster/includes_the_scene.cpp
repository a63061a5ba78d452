// Breaks the layering on purpose: the scene is the core's, above the rasteriser.
#include "platform/core/scene_state.h"
