// The disassembler's driver: options, the slice of the input, the listing's
// destination, and the messages and exit statuses around them.
#include "vidader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dunvik.h"
#include "number.h"
#include "output_file.h"
#include "version.h"

namespace {

int usage_exit(const cli_io& io, const char* prog, int status) {
    return cli_usage_exit(io, prog,
                          {"-o OUTPUT    Select output file (default: stdout)",
                           "-p PC        Set start PC (default: 0x80)",
                           "-b SIZE      How many bytes to disassemble (default: entire input)",
                           "-s START     What address to start reading from (default: 0)",
                           "-h           This help", "-O           Enable files that are larger than 4096 bytes",
                           "-v           Version information",
                           "-r           Write a listing that reassembles to the same bytes"},
                          status);
}

// An open input file, closed when it goes away.
struct input_fd {
    // A value of -1 means that nothing is open, and the destructor then does nothing.
    int fd = -1;
    ~input_fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads up to `n` bytes at the current position; returns how many were read.
size_t read_up_to(int fd, uint8_t* p, size_t n) {
    // One read may return fewer bytes than asked for, as pipes often do, so the loop goes on until
    // `n` bytes are there or no more come. A read interrupted by a signal is simply repeated.
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(fd, p + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

// The whole of a stream that cannot seek (a pipe).
void read_stream(int fd, std::vector<uint8_t>& out) {
    uint8_t chunk[65536];
    for (;;) {
        // A full chunk means that more may follow. A stream of 100000 bytes takes two passes, of
        // 65536 and 34464 bytes; one of exactly 65536 needs a second pass that gets 0.
        size_t got = read_up_to(fd, chunk, sizeof chunk);
        out.insert(out.end(), chunk, chunk + got);
        if (got < sizeof chunk) break;
    }
}

// Goes through options, output, input, slice, listing and final write in that order, and returns
// the exit status at the first step that fails. The input is held as a bare descriptor, which
// input_fd closes on every return.
int run(int argc, char** argv, const cli_io& io) {
    const char* prog = argc > 0 && argv[0] ? argv[0] : "dunvik";
    // "--help" counts only as the last argument and is looked for before the options are read, so
    // it wins over a bad option earlier on the line.
    if (argc < 1 || std::strcmp(argv[argc - 1], "--help") == 0) return usage_exit(io, prog, 0);

    // Set by -O; it lifts the limit on the size of the slice.
    bool oflag = false;
    dunvik::listing_mode mode = dunvik::listing_mode::standard;
    uint32_t pc = 0x80;
    int64_t user_sz = 0;
    int64_t start = 0;
    std::string outname;
    bool have_outname = false;

    const char* arg = nullptr;
    int next = 1;
    for (bool first = true;; first = false) {
        int c = cli_getopt(argc, argv, "hOvo:p:b:s:r", io, first, arg, next);
        if (c == -1) break;
        switch (c) {
            case 'O':
                oflag = true;
                break;
            case 'r':
                mode = dunvik::listing_mode::reassemble;
                break;
            case 'p':
            case 'b':
            case 's': {
                int64_t v;
                const bool is_pc = c == 'p';
                // The PC accepts both signed and unsigned 32-bit values, and the cast below wraps
                // negative ones, so -16 becomes 0xFFFFFFF0. The other two options accept 0 to
                // INT32_MAX.
                if (!read_whole_number(arg, is_pc ? INT32_MIN : 0, is_pc ? UINT32_MAX : INT32_MAX, v)) {
                    std::fprintf(io.err, "Error: invalid number `%s' for -%c\n", arg, c);
                    return cli_fail_exit(io);
                }
                if (is_pc)
                    pc = uint32_t(v);
                else if (c == 'b')
                    user_sz = v;
                else
                    start = v;
                break;
            }
            case 'o':
                outname = arg;
                have_outname = true;
                break;
            case 'v':
                return cli_version_exit(io, "dunvik", VERSION_STR);
            case 'h':
                return usage_exit(io, prog, 0);
            default:
                return usage_exit(io, prog, 1);
        }
    }

    // "-o -" means the same as leaving out -o.
    const bool to_stdout = !have_outname || outname == "-";
    // Standard output, or a device (a terminal above all), is written as a
    // stream: line by line when it is a terminal. A file appears only when
    // the run succeeds.
    FILE* stream = to_stdout ? io.out : nullptr;
    output_file listing_out;
    if (!to_stdout) {
        int error = 0;
        if (!listing_out.open(outname, error)) {
            std::fprintf(io.err, "Error opening output `%s':\n%s\n", outname.c_str(), std::strerror(error));
            return cli_fail_exit(io);
        }
        stream = listing_out.direct_stream();
    }
    // Tested after the output is opened, so an output that cannot be opened is reported ahead of a
    // missing input.
    if (next >= argc) {
        std::fprintf(io.err, "Error: no input given\n");
        return usage_exit(io, prog, 1);
    }

    const char* inname = argv[next];
    input_fd in;
    in.fd = ::open(inname, O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Opening a directory for reading succeeds, so it has to be recognised by its type. When open
    // itself failed, fstat is skipped and errno still holds the reason for the message below.
    if (in.fd >= 0 && fstat(in.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(in.fd);
        // Reset so that the destructor doesn't close the same descriptor again. EISDIR is set
        // after the close, which could itself change errno.
        in.fd = -1;
        errno = EISDIR;
    }
    if (in.fd < 0) {
        std::fprintf(io.err, "Error opening input `%s':\n%s\n", inname, std::strerror(errno));
        return cli_fail_exit(io);
    }

    // A stream that cannot seek is read whole; a file only in the slice.
    std::vector<uint8_t> whole;
    bool streamed = false;
    // Seeking to the end gives the size of a file and fails on a pipe. It also leaves the position
    // at the end, which is why the slice is read only after a seek back to `start`.
    off_t end = ::lseek(in.fd, 0, SEEK_END);
    if (end < 0) {
        read_stream(in.fd, whole);
        streamed = true;
        end = off_t(whole.size());
    }
    const int64_t length = int64_t(end);

    // A start equal to the length is allowed and gives an empty listing slice.
    if (start > length) {
        std::fprintf(io.err, "Error: specified start is beyond end of file\n");
        return cli_fail_exit(io);
    }
    int64_t data_sz = length - start;
    if (user_sz != 0) {
        // Both numbers are at most INT32_MAX, so the 64-bit sum cannot overflow. With a length of
        // 100 and a start of 90, a size of 10 passes and 11 does not.
        if (start + user_sz > length) {
            std::fprintf(io.err, "Error: number of specified bytes are not at specified location\n");
            return cli_fail_exit(io);
        }
        data_sz = user_sz;
    }
    // This comes after -b has been applied, so a size asked for explicitly is cut to the limit too
    // when -O is missing.
    if (data_sz > int64_t(dunvik::SLICE_LIMIT) && !oflag) {
        std::fprintf(io.err, "Warning: listing only the first %zu of %lld bytes; -O lists them all\n",
                     dunvik::SLICE_LIMIT, (long long)data_sz);
        data_sz = int64_t(dunvik::SLICE_LIMIT);
    }

    std::vector<uint8_t> data;
    // The whole slice is allocated before it is read, so a size too large for memory is reported
    // here with its own message.
    try {
        data.resize(size_t(data_sz));
    } catch (const std::bad_alloc&) {
        std::fprintf(io.err, "Error: malloc fail:\n%s\n", std::strerror(ENOMEM));
        return cli_fail_exit(io);
    }
    if (streamed) {
        // start + data_sz is within the length by now, so the copy stays inside `whole`.
        std::copy_n(whole.begin() + start, data.size(), data.begin());
        // Swapping with an empty temporary gives the memory back before the listing is made;
        // clear() would keep the capacity.
        std::vector<uint8_t>().swap(whole);
    } else if (::lseek(in.fd, off_t(start), SEEK_SET) >= 0) {
        // A file that shrank since its size was taken gives a shorter slice.
        data.resize(read_up_to(in.fd, data.data(), data.size()));
    } else {
        data.clear();
    }

    dunvik::listing_sink sink;
    // A terminal gets the listing through `tty`; any other destination gets the spill function
    // below instead.
    if (stream && isatty(fileno(stream))) sink.tty = stream;
    // A long listing goes out in pieces as it is written; the first failure
    // is reported at the end, as a failure of the last write would be.
    int spill_error = 0;
    if (!sink.tty)
        sink.spill = [&](std::string_view piece) {
            // After the first failure, further pieces are skipped and its error code is kept for
            // the report.
            if (spill_error != 0) return;
            if (to_stdout) {
                // Zeroed first so that a leftover errno isn't reported as the cause; EIO is used
                // if fwrite sets none.
                errno = 0;
                if (std::fwrite(piece.data(), 1, piece.size(), stream) != piece.size()) spill_error = errno ? errno : EIO;
            } else {
                listing_out.write(piece, spill_error);
            }
        };
    // Passes the size of `data` as it now is, which can be less than data_sz after a short read.
    dunvik::dunvik_buff(data.data(), pc, data.size(), sink, mode);

    const std::string shown = to_stdout ? "-" : outname;
    if (to_stdout && spill_error != 0) {
        std::fprintf(io.err, "Error writing output `%s':\n%s\n", shown.c_str(), std::strerror(spill_error));
        return cli_fail_exit(io);
    }
    if (to_stdout) {
        // A successful fwrite may only have filled the buffer, so the flush is what brings a full
        // disk to light. The text is skipped when empty, but the flush still runs for the pieces
        // spilled earlier.
        if ((!sink.text.empty() && std::fwrite(sink.text.data(), 1, sink.text.size(), stream) != sink.text.size()) ||
            std::fflush(stream) != 0 || std::ferror(stream)) {
            std::fprintf(io.err, "Error writing output `%s':\n%s\n", shown.c_str(), std::strerror(errno));
            return cli_fail_exit(io);
        }
    } else {
        int error = 0;
        // The commit takes the text left in the sink, which follows the pieces already passed to
        // write().
        if (!listing_out.commit(sink.text, error)) {
            std::fprintf(io.err, "Error writing output `%s':\n%s\n", shown.c_str(), std::strerror(error));
            return cli_fail_exit(io);
        }
    }
    return 0;
}

}  // namespace

int vidader_cli(int argc, char** argv, const cli_io& io) {
    // Takes any allocation failure that `run` doesn't handle itself and turns it into status 1,
    // without the pause that the other errors end with.
    try {
        return run(argc, argv, io);
    } catch (const std::bad_alloc&) {
        std::fprintf(io.err, "dunvik: fatal: out of memory\n");
        return 1;
    }
}
