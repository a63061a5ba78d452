// Allowed: app/ may include every part of the program.
#include "render/effects.h"
#include "picture/source_picture.h"
#include "app/settings.h"
