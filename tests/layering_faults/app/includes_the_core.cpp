// Breaks the layering on purpose: a core header is below the seam.
#include "platform/core/handles.h"
