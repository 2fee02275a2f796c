// The disassembler's driver: options, the slice of the input, the listing's
// destination, and the messages and exit statuses around them.
#include "dunvik_cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "dunvik.h"
#include "file_read.h"
#include "number.h"
#include "output_file.h"
#include "version.h"

namespace {

// "START-END": two numbers as -p takes them, split at the first "-" after
// the first character (so that START may be negative); END above START.
bool read_range(std::string_view arg, dunvik::data_range& r) {
    // The search starts at index 1 so that a leading minus stays with START: in "-16--8" it finds
    // index 3, which gives "-16" and "-8".
    const size_t dash = arg.find('-', 1);
    if (arg.empty() || dash == std::string_view::npos) return false;
    int64_t start, end;
    if (!read_whole_number(arg.substr(0, dash), INT32_MIN, UINT32_MAX, start) ||
        !read_whole_number(arg.substr(dash + 1), INT32_MIN, UINT32_MAX, end))
        return false;
    // Both ends are stored modulo 2^32, so -16 becomes 0xFFFFFFF0, while the order is judged on
    // the 64-bit values. `r` is filled in even when the order is wrong, so it counts only when the
    // result is true.
    r = {uint32_t(start), uint32_t(end)};
    return end > start;
}

// Callers pass status 0 when help was asked for and 1 when the command line could not be used.
int usage_exit(const cli_io& io, const char* prog, int status) {
    return cli_usage_exit(io, prog,
                          {"-o OUTPUT    Select output file (default: stdout)",
                           "-p PC        Set start PC (default: 0x80)",
                           "-b SIZE      How many bytes to disassemble (default: entire input)",
                           "-s START     What address to start reading from (default: 0)",
                           "-h           This help", "-O           Enable files that are larger than 4096 bytes",
                           "-v           Version information",
                           "-r           Write a listing that reassembles to the same bytes",
                           "-X FILE      Name labels from the symbol FILE (kovel -S); repeatable",
                           "-d START-END List START up to END (END not included) as data; repeatable"},
                          status);
}

// Reads the options, opens the output and then the input, and compares the two before anything is
// listed. It then cuts the slice, has dunvik_buff fill the sink, and writes what the sink still
// holds. Each step that fails reports itself and returns the exit status at once.
int run(int argc, char** argv, const cli_io& io) {
    const char* prog = argc > 0 && argv[0] ? argv[0] : "dunvik";
    // Only the last argument is compared with "--help", and before getopt sees any option. The
    // test of argc comes first because argv[argc - 1] needs at least one element.
    if (argc < 1 || std::strcmp(argv[argc - 1], "--help") == 0) return usage_exit(io, prog, 0);

    bool lift_slice_limit = false;
    dunvik::listing_mode mode = dunvik::listing_mode::standard;
    uint32_t pc = 0x80;
    int64_t user_sz = 0;
    int64_t start = 0;
    std::string outname;
    bool have_outname = false;
    std::optional<dunvik::symbol_names> symbols;  // made by the first -X
    dunvik::listing_extras extras;

    const char* arg = nullptr;
    int next = 1;
    // `first` is true on the first pass only, which restarts getopt, so a second call of this
    // driver in one process starts from a fresh scan.
    for (bool first = true;; first = false) {
        int c = cli_getopt(argc, argv, "hOvo:p:b:s:rX:d:", io, first, arg, next);
        if (c == -1) break;
        switch (c) {
            case 'O':
                lift_slice_limit = true;
                break;
            case 'r':
                mode = dunvik::listing_mode::reassemble;
                break;
            case 'p':
            case 'b':
            case 's': {
                int64_t v;
                const bool is_pc = c == 'p';
                // A PC may be given as a negative number or as an unsigned 32-bit one: -1 and
                // 4294967295 both end up as 0xFFFFFFFF. Sizes and offsets stop at INT32_MAX, so
                // the later sum of start and size cannot overflow 64 bits.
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
            case 'X': {
                // Read at once, in the order given.
                int error = 0;
                input_file f;
                std::string text;
                if (!cli_open_input(io, f, arg)) return cli_fail_exit(io);
                if (!f.read_rest(text, error)) return cli_read_failed_exit(io, arg, error);
                // Made once only: emplacing again for a second -X would destroy the names read
                // from the first file.
                if (!symbols) symbols.emplace();
                if (!symbols->read(text)) {
                    std::fprintf(io.err, "Error reading symbol file `%s'\n", arg);
                    return cli_fail_exit(io);
                }
                break;
            }
            case 'd': {
                dunvik::data_range r;
                if (!read_range(arg, r)) {
                    std::fprintf(io.err, "Error: invalid data range `%s' for -d (START-END, END above START)\n", arg);
                    return cli_fail_exit(io);
                }
                extras.data.push_back(r);
                break;
            }
            case 'v':
                return cli_version_exit(io, "dunvik", VERSION_STR);
            case 'h':
                return usage_exit(io, prog, 0);
            default:
                return usage_exit(io, prog, 1);
        }
    }

    const bool to_stdout = !have_outname || outname == "-";
    // Standard output, or a device (a terminal above all), is written as a
    // stream: line by line when it is a terminal. A file appears only when
    // the run succeeds.
    FILE* stream = to_stdout ? io.out : nullptr;
    // Declared for both destinations, but opened only when a file is named; with standard output
    // it stays unopened.
    output_file listing_out;
    if (!to_stdout) {
        if (!cli_open_output(io, listing_out, outname)) return cli_fail_exit(io);
        stream = listing_out.direct_stream();
    }
    if (next >= argc) {
        std::fprintf(io.err, "Error: no input given\n");
        return usage_exit(io, prog, 1);
    }

    const char* inname = argv[next];
    input_file in;
    if (!cli_open_input(io, in, inname)) return cli_fail_exit(io);
    // Device and inode are compared rather than names, so another path or a hard link to the input
    // is caught too. Both checks must come before the listing starts to go out.
    if (in.is_regular() && listing_out.is_file(in.device(), in.inode())) return cli_same_file_exit(io, outname, inname);
    if (to_stdout && in.is_regular() && cli_output_file(io).is(in)) return cli_same_file_exit(io, "-", inname);
    auto read_failed = [&](int error) { return cli_read_failed_exit(io, inname, error); };

    // A stream that cannot seek is read whole; a file only in the slice.
    std::string whole;
    int64_t length = in.seekable_size();
    const bool streamed = length < 0;
    if (streamed) {
        int error = 0;
        if (!in.read_rest(whole, error)) return read_failed(error);
        length = int64_t(whole.size());
    }

    // A start equal to the length passes and leaves an empty slice.
    if (start > length) {
        std::fprintf(io.err, "Error: specified start is beyond end of file\n");
        return cli_fail_exit(io);
    }
    int64_t data_sz = length - start;
    if (user_sz != 0) {
        // With 100 bytes of input and a start of 40, -b 60 is accepted and -b 61 is refused. A
        // size of 0 doesn't get here and means everything from the start onwards.
        if (start + user_sz > length) {
            std::fprintf(io.err, "Error: number of specified bytes are not at specified location\n");
            return cli_fail_exit(io);
        }
        data_sz = user_sz;
    }
    // The limit applies after -b, so an explicit size above it is cut as well unless -O is given.
    // The run goes on after the warning.
    if (data_sz > int64_t(dunvik::SLICE_LIMIT) && !lift_slice_limit) {
        std::fprintf(io.err, "Warning: listing only the first %zu of %lld bytes; -O lists them all\n",
                     dunvik::SLICE_LIMIT, (long long)data_sz);
        data_sz = int64_t(dunvik::SLICE_LIMIT);
    }

    std::string data;
    if (streamed) {
        // The checks above keep start + data_sz within the length, so the resize never pads. With
        // 10 bytes, start 4 and size 3, the erase leaves bytes 4 to 9 and the resize keeps 4 to 6.
        whole.erase(0, size_t(start));
        whole.resize(size_t(data_sz));
        data.swap(whole);
    } else {
        int error = 0;
        bool ok;
        // Caught here to give the slice its own message and the pause; running out of memory
        // elsewhere in this function is left to cli_guarded.
        try {
            // A file that shrank since its size was taken gives a shorter slice.
            ok = in.read_slice(start, size_t(data_sz), data, error);
        } catch (const std::bad_alloc&) {
            std::fprintf(io.err, "Error: malloc fail:\n%s\n", std::strerror(ENOMEM));
            return cli_fail_exit(io);
        }
        if (!ok) return read_failed(error);
    }

    dunvik::listing_sink sink;
    // `stream` may be null for a named output, so it is tested before fileno uses it.
    if (stream && isatty(fileno(stream))) sink.tty = stream;
    // A long listing goes out in pieces as it is written; the first failure
    // is reported at the end, as a failure of the last write would be.
    int spill_error = 0;
    if (!sink.tty)
        sink.spill = [&](std::string_view piece) {
            // Once a piece has failed, the later ones are dropped, which keeps the first error and
            // leaves no gap in the middle of the output.
            if (spill_error != 0) return;
            if (to_stdout) {
                // Cleared so that an old errno is not taken for the cause; if fwrite fails without
                // setting it, EIO stands in.
                errno = 0;
                if (std::fwrite(piece.data(), 1, piece.size(), stream) != piece.size()) spill_error = errno ? errno : EIO;
            } else {
                listing_out.write(piece, spill_error);
            }
        };
    // A pointer into `symbols`, which has to outlive the call below.
    if (symbols) extras.names = &*symbols;
    // The length comes from `data` itself, not from data_sz, because the slice may have turned out
    // shorter.
    dunvik::dunvik_buff(reinterpret_cast<const uint8_t*>(data.data()), pc, data.size(), sink, mode, &extras);
    // The names are printed with an explicit length, so they need no terminating null.
    for (const dunvik::unused_name& u : extras.unused)
        std::fprintf(io.err, "Warning: symbol `%.*s' not used as a label: %s\n", int(u.name.size()), u.name.data(),
                     dunvik::name_fault_text(u.fault));

    const std::string shown = to_stdout ? "-" : outname;
    // Checked before the final write, so that the rest of the listing isn't added after a lost
    // piece. For a named file, the outcome is taken from the commit below.
    if (to_stdout && spill_error != 0) {
        cli_write_failed(io, shown, spill_error);
        return cli_fail_exit(io);
    }
    if (!cli_write_output(io, shown, to_stdout ? nullptr : &listing_out, sink.text)) return cli_fail_exit(io);
    return 0;
}

}  // namespace

int dunvik_cli(int argc, char** argv, const cli_io& io) {
    return cli_guarded(io, "dunvik", [&] { return run(argc, argv, io); });
}
