// Allowed: the state record and the message box.
#include "app/app_state.h"
#include "app/messages.h"
#include "picture/columns.h"
#include "platform/screen.h"
