/*
 * Returns status 1 whatever the arguments, which it never looks at.
 */
#include "vidader.h"

int vidader_cli(int, char**, const cli_io&) { return 1; }
