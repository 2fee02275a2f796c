// What both command-line drivers share: their three streams, the pause that
// keeps a console window readable, and option parsing with the C library's
// getopt, reporting bad options in getopt's own words on the error stream.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

struct cli_io {
    FILE* in;
    FILE* out;
    FILE* err;
};

// Reads one character from the input (returns at once at its end).
void cli_pause(const cli_io& io);

// getopt over argv with `optstring`, restarted when `first` is set. Unknown
// options and missing arguments are reported on io.err as getopt would
// ("%s: invalid option -- '%c'", "%s: option requires an argument -- '%c'")
// and return '?'. Returns -1 at the end of the options; `optarg_out` receives
// the argument of an option that takes one.
int cli_getopt(int argc, char** argv, const char* optstring, const cli_io& io, bool first, const char*& optarg_out,
               int& optind_out);

// printf-style text into a std::string.
void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void vappendf(std::string& out, const char* fmt, va_list ap);
