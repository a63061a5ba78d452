// Breaks the layering on purpose: the shell is above picture/.
#include "app/shell.h"
