// What both command-line drivers share: their three streams, the start of a
// run (standard descriptors), the pause that keeps a console window
// readable, option parsing with the C library's getopt (reporting bad options
// in getopt's own words on the error stream), writing the output, and the
// last resort for failures that no step reports itself.
#pragma once

#include <cstdio>
#include <exception>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "file_read.h"
#include "output_file.h"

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

// To be called first in `main`: standard input, output and error that are
// closed are opened on /dev/null (so that no file the run opens takes their
// place; output and error read-only, so that writing to them still fails as
// it did). (The signals that end the program remove the temporary file of an
// output being written: output_file sees to that.) A run that ends because
// its mapped input shrank pauses as a failed run does.
void cli_start();

// Opens the output `file` named `name`; on failure reports "Error opening
// output `<name>':" with the system's reason and returns false.
bool cli_open_output(const cli_io& io, output_file& file, const std::string& name);
// The same for an input: "Error opening input `<name>':".
bool cli_open_input(const cli_io& io, input_file& file, const char* name);
// Opens the input `name`, io.in for "-", without a message.
bool cli_input_open(const cli_io& io, input_file& file, const std::string& name, int& error);

// The regular file that io.out writes, if it is one: a standard output that
// is one of the inputs is refused, as writing it would overwrite or grow the
// input.
struct cli_out_file {
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    bool is(const input_file& in) const { return regular && in.is_regular() && in.device() == dev && in.inode() == ino; }
};
cli_out_file cli_output_file(const cli_io& io);
// "Error reading input `<name>':" with the system's reason for `error`, then
// the pause. Returns 1.
int cli_read_failed_exit(const cli_io& io, const char* name, int error);
// The text of that message.
std::string cli_read_failed_text(const char* name, int error);
// "Error: output `<out>' is the same file as `<in>'", then the pause.
// Returns 1.
int cli_same_file_exit(const cli_io& io, const std::string& out, const char* in);

// Writes `data` to io.out (`file` none) or commits `file`. On failure reports
// "Error writing output `<shown>':" with the system's reason and returns
// false.
bool cli_write_output(const cli_io& io, const std::string& shown, output_file* file, std::string_view data);
// "Error writing output `<shown>':" with the system's reason for `error`.
void cli_write_failed(const cli_io& io, const std::string& shown, int error);

// Runs `run()` and returns its status; an exception that it lets out is
// reported as "<program>: fatal: ..." (out of memory, above all), status 1.
template <class F>
int cli_guarded(const cli_io& io, const char* program, F&& run) noexcept {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        std::fprintf(io.err, "%s: fatal: out of memory\n", program);
    } catch (const std::length_error&) {
        std::fprintf(io.err, "%s: fatal: out of memory\n", program);
    } catch (const std::exception& e) {
        std::fprintf(io.err, "%s: fatal: %s\n", program, e.what());
    } catch (...) {
        std::fprintf(io.err, "%s: fatal: unexpected error\n", program);
    }
    return 1;
}
