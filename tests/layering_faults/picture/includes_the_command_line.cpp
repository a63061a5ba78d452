// Breaks the layering on purpose: only app/ reads the command line.
#include "command_line/s3dtool_options.h"
