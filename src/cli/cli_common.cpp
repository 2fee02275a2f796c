/*
 * Shared plumbing for command-line programs: option parsing, opening inputs and outputs, writing
 * results and ending a run. Streams come in through cli_io, but option parsing goes through
 * getopt's process-wide state, and cli_start and the signal handler work on descriptors 0 to 2
 * directly. The open and write helpers report a failure on io.err and return false without
 * pausing, while the exit helpers wait for a character from io.in and return the exit status for
 * the caller to pass on.
 */
#include "cli_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text_append.h"
#include "version.h"

void cli_pause(const cli_io& io) { (void)std::fgetc(io.in); }

int cli_usage_exit(const cli_io& io, const char* prog, std::initializer_list<const char*> option_lines, int status) {
    std::fprintf(io.out, "Usage:\n%s [options] FILE\nOptions:\n", prog);
    for (const char* line : option_lines) std::fprintf(io.out, "%s\n", line);
    std::fprintf(io.out, "\n%s\n", CONTACT_STR);
    std::fprintf(io.out, "Press enter to continue...\n");
    // The prompt has no other flush before the wait, so on a buffered stream it could stay unseen
    // while the program blocks.
    std::fflush(io.out);
    cli_pause(io);
    return status;
}

int cli_version_exit(const cli_io& io, const char* program, const char* version) {
    std::fprintf(io.err, "%s: version %s\n", program, version);
    std::fprintf(io.err, "Based on revision %s\n", PARENT_HASH_STR);
    std::fprintf(io.err, "Built %s %s\n", BUILD_TIME_STR, BUILD_DATE_STR);
    std::fprintf(io.err, "You use windows - press enter to continue\n");
    cli_pause(io);
    return 0;
}

int cli_fail_exit(const cli_io& io) {
    cli_pause(io);
    return 1;
}

int cli_getopt(int argc, char** argv, const char* optstring, const cli_io& io, bool first, const char*& optarg_out,
               int& optind_out) {
    // getopt keeps its place in static state, so a second argument vector parsed in the same
    // process needs first set, or the scan resumes where the last one stopped.
    if (first) optind = 0;  // glibc: full re-initialisation
    // Silences getopt's own messages, which would go to the process's stderr instead of io.err.
    opterr = 0;
    // A leading ':' makes getopt tell a missing argument from an unknown option.
    std::string quiet = std::string(":") + optstring;
    int c = getopt(argc, argv, quiet.c_str());
    optarg_out = optarg;
    optind_out = optind;
    const char* prog = argc > 0 && argv[0] ? argv[0] : "";
    if (c == '?') {
        std::fprintf(io.err, "%s: invalid option -- '%c'\n", prog, optopt);
        return '?';
    }
    // With "o:" passed in, getopt sees ":o:", and a final "-o" gives ':' with optopt 'o'; callers
    // get '?' for both kinds of error.
    if (c == ':') {
        std::fprintf(io.err, "%s: option requires an argument -- '%c'\n", prog, optopt);
        return '?';
    }
    return c;
}

namespace {

// The pause of a failed run where no stream may be used: a mapped input
// that shrank ends the run from its bus error handler.
void pause_in_signal_handler() {
    // read may be called from a signal handler, whereas stdio could deadlock on a lock held by the
    // interrupted code.
    char c;
    (void)!::read(0, &c, 1);
}

}  // namespace

void cli_start() {
    // Fills closed standard descriptors so that a file opened later cannot land on one and receive
    // messages. open takes the lowest free number, so going upwards normally yields fd itself.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            ::close(opened);
        }
    }
    input_file::on_shrunk(pause_in_signal_handler);
}

bool cli_open_output(const cli_io& io, output_file& file, const std::string& name) {
    int error = 0;
    if (file.open(name, error)) return true;
    std::fprintf(io.err, "Error opening output `%s':\n%s\n", name.c_str(), std::strerror(error));
    return false;
}

bool cli_input_open(const cli_io& io, input_file& file, const std::string& name, int& error) {
    if (name == "-") return file.open_descriptor(fileno(io.in), error);
    return file.open(name, error);
}

cli_out_file cli_output_file(const cli_io& io) {
    cli_out_file f;
    struct stat st;
    const int fd = fileno(io.out);
    // fileno gives -1 for a stream without a descriptor; that, a pipe or a terminal leaves the
    // result at its defaults.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        f.regular = true;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
    }
    return f;
}

bool cli_open_input(const cli_io& io, input_file& file, const char* name) {
    int error = 0;
    if (cli_input_open(io, file, name, error)) return true;
    std::fprintf(io.err, "Error opening input `%s':\n%s\n", name, std::strerror(error));
    return false;
}

std::string cli_read_failed_text(const char* name, int error) {
    std::string text;
    appendf(text, "Error reading input `%s':\n%s\n", name, std::strerror(error));
    return text;
}

int cli_read_failed_exit(const cli_io& io, const char* name, int error) {
    const std::string text = cli_read_failed_text(name, error);
    std::fwrite(text.data(), 1, text.size(), io.err);
    return cli_fail_exit(io);
}

int cli_same_file_exit(const cli_io& io, const std::string& out, const char* in) {
    std::fprintf(io.err, "Error: output `%s' is the same file as `%s'\n", out.c_str(), in);
    return cli_fail_exit(io);
}

bool cli_write_output(const cli_io& io, const std::string& shown, output_file* file, std::string_view data) {
    int error = 0;
    if (file) {
        if (file->commit(data, error)) return true;
    } else {
        // Cleared so that a stale errno is not reported; if the failure sets none, EIO stands in.
        errno = 0;
        // Buffered data may fail only at the flush, as on a full disk, so a complete fwrite alone
        // does not prove success.
        if ((data.empty() || std::fwrite(data.data(), 1, data.size(), io.out) == data.size()) &&
            std::fflush(io.out) == 0 && !std::ferror(io.out))
            return true;
        error = errno ? errno : EIO;
    }
    cli_write_failed(io, shown, error);
    return false;
}

void cli_write_failed(const cli_io& io, const std::string& shown, int error) {
    std::fprintf(io.err, "Error writing output `%s':\n%s\n", shown.c_str(), std::strerror(error));
}
