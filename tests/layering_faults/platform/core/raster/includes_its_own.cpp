// Allowed: the rasteriser's own headers, the pixel memory and the seam's types.
#include "platform/core/raster/pending_draw.h"
#include "platform/core/pixel_memory.h"
#include "platform/types.h"
