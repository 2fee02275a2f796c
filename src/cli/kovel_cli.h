// The assembler's command line: 'kovel [options] FILE'.
#pragma once

#include "cli_common.h"

// What tells the programs kovel and kovel-dbg apart: the version string
// they show, and whether the assembler writes its debug traces.
struct kovel_variant {
    const char* version;
    bool trace;
};

// Runs the assembler as its command line asks; returns the exit status.
int kovel_cli(int argc, char** argv, const cli_io& io, const kovel_variant& variant);
