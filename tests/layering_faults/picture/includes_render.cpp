// Breaks the layering on purpose: picture/ is below render/.
#include "render/effects.h"
