// The disassembler's command line: 'dunvik [options] FILE'.
#pragma once

#include "cli_common.h"

// Runs the disassembler as its command line asks; returns the exit status.
int dunvik_cli(int argc, char** argv, const cli_io& io);
