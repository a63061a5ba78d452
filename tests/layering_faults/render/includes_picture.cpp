// Allowed: render/ draws the picture.
#include "picture/source_picture.h"
#include "app/app_state.h"
