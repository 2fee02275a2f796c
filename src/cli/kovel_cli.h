// The assembler's command line: 'kovel [options] FILE'.
#pragma once

#include "cli_common.h"

// Runs the assembler as its command line asks; returns the exit status.
int kovel_cli(int argc, char** argv, const cli_io& io);
