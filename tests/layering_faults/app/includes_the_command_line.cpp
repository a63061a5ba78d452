// Allowed: the entry point reads its options through the plain headers.
#include "command_line/s3dtool_options.h"
#include "command_line/command_line.h"
