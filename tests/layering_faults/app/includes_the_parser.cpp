// Breaks the layering on purpose: the parser library stays behind the plain headers.
#include "command_line/parser.h"
