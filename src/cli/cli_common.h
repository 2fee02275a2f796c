// What both command-line drivers share: their three streams, the pause that
// keeps a console window readable, and option parsing with the C library's
// getopt, reporting bad options in getopt's own words on the error stream.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

struct cli_io {
    FILE* in;
    FILE* out;
    FILE* err;
};

// Reads one character from the input (returns at once at its end).
void cli_pause(const cli_io& io);

// The usage text on io.out: "Usage:", "<prog> [options] FILE", "Options:",
// the option lines, an empty line, the contact line and "Press enter to
// continue..."; then the pause. Returns `status`.
int cli_usage_exit(const cli_io& io, const char* prog, std::initializer_list<const char*> option_lines, int status);
// The version lines of `program` on io.err, then the pause. Returns 0.
int cli_version_exit(const cli_io& io, const char* program, const char* version);
// The pause after an error message. Returns 1.
int cli_fail_exit(const cli_io& io);

// getopt over argv with `optstring`, restarted when `first` is set. Unknown
// options and missing arguments are reported on io.err as getopt would
// ("%s: invalid option -- '%c'", "%s: option requires an argument -- '%c'")
// and return '?'. Returns -1 at the end of the options; `optarg_out` receives
// the argument of an option that takes one.
int cli_getopt(int argc, char** argv, const char* optstring, const cli_io& io, bool first, const char*& optarg_out,
               int& optind_out);
