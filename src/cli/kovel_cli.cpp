// The assembler's driver: options, files, the assembly of one source, the
// image and the symbol file, and the messages and exit statuses around them.
#include "kovel_cli.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_read.h"
#include "kovel.h"
#include "number.h"
#include "output_file.h"
#include "version.h"

namespace {

int usage_exit(const cli_io& io, const char* prog, int status) {
    return cli_usage_exit(io, prog,
                          {"-o OUTPUT    Select output file ( `-' for stdout)",
                           "-e ADDRESS   Set start address (default: 0x80)", "-h           This help",
                           "-v           Version information", "-S FILE      Write symbols to FILE",
                           "-X FILE      Read symbols from FILE"},
                          status);
}

}  // namespace

int kovel_cli(int argc, char** argv, const cli_io& io) {
    const char* prog = argc > 0 && argv[0] ? argv[0] : "kovel";
    uint32_t pc = 0x80;
    std::string outname;
    bool have_outname = false;
    std::string symbols_in;
    bool have_symbols_in = false;
    bool symbols_in_unreadable = false;
    output_file symbols_out;
    std::string symbols_out_name;

    if (argc > 0 && std::strcmp(argv[argc - 1], "--help") == 0) return usage_exit(io, prog, 0);

    const char* arg = nullptr;
    int next = 1;
    for (bool first = true;; first = false) {
        int c = cli_getopt(argc, argv, "ho:e:vS:X:", io, first, arg, next);
        if (c == -1) break;
        switch (c) {
            case 'o':
                outname = arg;
                have_outname = true;
                break;
            case 'e': {
                int64_t v;
                if (!read_whole_number(arg, INT32_MIN, UINT32_MAX, v)) {
                    std::fprintf(io.err, "Error: invalid start address `%s'\n", arg);
                    return cli_fail_exit(io);
                }
                pc = uint32_t(v);
                break;
            }
            case 'h':
                return usage_exit(io, prog, 0);
            case 'v':
                return cli_version_exit(io, "kovel", VERSION_STR);
            case 'S': {
                int error = 0;
                symbols_out_name = arg;
                if (!symbols_out.open(symbols_out_name, error))
                    std::fprintf(io.err, "Warning: Could not open file `%s' for writing:\n%s\n", arg,
                                 std::strerror(error));
                break;
            }
            case 'X': {
                int error = 0;
                std::string text;
                if (!read_whole_file(arg, text, error)) {
                    // This -X replaces any earlier one, also when it fails.
                    symbols_in.clear();
                    if (error == EISDIR) {
                        // Opens, but cannot be read as a symbol file.
                        have_symbols_in = symbols_in_unreadable = true;
                    } else {
                        have_symbols_in = symbols_in_unreadable = false;
                        std::fprintf(io.err, "Warning: Could not open file `%s' for reading:\n%s\n", arg,
                                     std::strerror(error));
                    }
                } else {
                    symbols_in = std::move(text);
                    have_symbols_in = true;
                    symbols_in_unreadable = false;
                }
                break;
            }
            default:
                return usage_exit(io, prog, 1);
        }
    }

    if (!have_outname) {
        std::fprintf(io.err, "Error: no output specified\n");
        return usage_exit(io, prog, 1);
    }
    const bool to_stdout = outname == "-";
    output_file image_out;
    if (!to_stdout) {
        int error = 0;
        if (!image_out.open(outname, error)) {
            std::fprintf(io.err, "Error opening output `%s':\n%s\n", outname.c_str(), std::strerror(error));
            return cli_fail_exit(io);
        }
    }
    if (next >= argc) {
        std::fprintf(io.err, "Error: no input given\n");
        return usage_exit(io, prog, 1);
    }
    const char* inname = argv[next];
    std::string source;
    {
        int error = 0;
        if (!read_whole_file(inname, source, error)) {
            std::fprintf(io.err, "Error opening input `%s':\n%s\n", inname, std::strerror(error));
            return cli_fail_exit(io);
        }
    }
    if (symbols_in_unreadable) {
        std::fprintf(io.err, "Error reading symbol file\nError during assembly\n");
        return cli_fail_exit(io);
    }

    std::vector<uint8_t> image;
    std::string messages;
    std::string symbol_text;
    int64_t size = kovel::kovel_file(pc, source, inname, image, have_symbols_in ? &symbols_in : nullptr,
                                     symbols_out.is_open() ? &symbol_text : nullptr, messages);
    std::fwrite(messages.data(), 1, messages.size(), io.err);
    if (size == kovel::KOVEL_SOURCE_ERROR) return 1;  // reported; no pause
    if (size < 0) {
        std::fprintf(io.err, "Error during assembly\n");
        return cli_fail_exit(io);
    }

    // The image first: a run whose image cannot be written fails, and a
    // failing run leaves the symbol file as it was.
    std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    int error = 0;
    if (to_stdout) {
        if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), io.out) != bytes.size()) ||
            std::fflush(io.out) != 0) {
            std::fprintf(io.err, "Error writing output `%s':\n%s\n", outname.c_str(), std::strerror(errno));
            return cli_fail_exit(io);
        }
    } else if (!image_out.commit(bytes, error)) {
        std::fprintf(io.err, "Error writing output `%s':\n%s\n", outname.c_str(), std::strerror(error));
        return cli_fail_exit(io);
    }
    if (symbols_out.is_open() && !symbols_out.commit(symbol_text, error))
        std::fprintf(io.err, "Warning: Could not write file `%s':\n%s\n", symbols_out_name.c_str(),
                     std::strerror(error));
    return 0;
}
