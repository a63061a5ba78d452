// Breaks the layering on purpose: settings belong to app/.
#include "app/settings.h"
