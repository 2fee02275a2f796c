// The assembler's driver: options, files, the assembly of one source, the
// image and the symbol file, and the messages and exit statuses around them.
#include "kovel_cli.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_read.h"
#include "kovel.h"
#include "kovel_operands.h"
#include "number.h"
#include "output_file.h"

namespace {

int usage_exit(const cli_io& io, const char* prog, int status) {
    return cli_usage_exit(io, prog,
                          {"-o OUTPUT    Select output file ( `-' for stdout)",
                           "-e ADDRESS   Set start address (default: 0x80)", "-h           This help",
                           "-v           Version information", "-S FILE      Write symbols to FILE",
                           "-X FILE      Read symbols from FILE", "-W           Treat warnings as errors",
                           "-l FILE      Write a listing of the assembly to FILE",
                           "-m SIZE      Fail when the image is larger than SIZE bytes",
                           "-D NAME=VALUE Define a constant before the source",
                           "-I DIR       Look for .include and .incbin files in DIR too"},
                          status);
}

// The regular file that an input was read from, to tell an output that
// would write over it.
struct input_identity {
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    void take(const input_file& f) {
        regular = f.is_regular();
        dev = f.device();
        ino = f.inode();
    }
    bool written_by(const output_file& out) const { return regular && out.is_file(dev, ino); }
    bool written_by(const cli_out_file& out) const { return regular && out.regular && out.dev == dev && out.ino == ino; }
};

int run(int argc, char** argv, const cli_io& io, const kovel_variant& variant) {
    const char* prog = argc > 0 && argv[0] ? argv[0] : "kovel";
    uint32_t pc = 0x80;
    std::string outname;
    bool have_outname = false;
    // The -X files, read in order into one text: a name of a later file
    // hides the same name of an earlier one, as a later record does.
    std::string symbols_in;
    std::vector<std::string> symbols_in_names;
    std::vector<input_identity> symbols_in_files;
    bool have_symbols_in = false;
    bool symbols_in_unreadable = false;
    output_file symbols_out;
    std::string symbols_out_name;
    bool symbols_out_failed = false;
    output_file listing_out;
    std::string listing_out_name;
    bool listing_out_failed = false;
    bool warnings_are_errors = false;
    uint64_t memory_size = 0;
    std::vector<kovel::predefined_constant> defines;
    std::vector<std::string> include_dirs;
    bool warned = false;  // a driver warning was written

    if (argc > 0 && std::strcmp(argv[argc - 1], "--help") == 0) return usage_exit(io, prog, 0);

    // -S and -l: the file is opened while the options are read; one that
    // cannot be is said at once, and ends the run once they are read.
    const auto open_text_output = [&](output_file& out, std::string& name, const char* path) {
        int error = 0;
        name = path;
        if (out.open(name, error)) return true;
        std::fprintf(io.err, "Warning: Could not open file `%s' for writing:\n%s\n", path, std::strerror(error));
        return false;
    };

    const char* arg = nullptr;
    int next = 1;
    for (bool first = true;; first = false) {
        int c = cli_getopt(argc, argv, "ho:e:vS:X:Wl:m:D:I:", io, first, arg, next);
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
            case 'm': {
                int64_t v;
                if (!read_whole_number(arg, 1, int64_t(kovel::IMAGE_MAX_BYTES), v)) {
                    std::fprintf(io.err, "Error: invalid memory size `%s'\n", arg);
                    return cli_fail_exit(io);
                }
                memory_size = uint64_t(v);
                break;
            }
            case 'I':
                include_dirs.emplace_back(arg);
                break;
            case 'D': {
                const std::string_view text = arg;
                const size_t eq = text.find('=');
                const std::string_view name = text.substr(0, eq);
                int64_t v = 1;  // a name alone is 1, as the C preprocessor defines it
                if (name.size() > SYM_NAME_MAX || !kovel::is_value_name(name) || name == "ADDRESS_START" ||
                    (eq != std::string_view::npos &&
                     !read_whole_number(text.substr(eq + 1), INT64_MIN, INT64_MAX, v))) {
                    std::fprintf(io.err, "Error: invalid definition `%s' for -D (NAME=VALUE)\n", arg);
                    return cli_fail_exit(io);
                }
                defines.push_back({std::string(name), v});
                break;
            }
            case 'h':
                return usage_exit(io, prog, 0);
            case 'W':
                warnings_are_errors = true;
                break;
            case 'v':
                return cli_version_exit(io, "kovel", variant.version);
            case 'S':
                symbols_out_failed = !open_text_output(symbols_out, symbols_out_name, arg);
                break;
            case 'l':
                listing_out_failed = !open_text_output(listing_out, listing_out_name, arg);
                break;
            case 'X': {
                // Each -X adds its file; one that cannot be opened is left out.
                int error = 0;
                input_file f;
                if (!cli_input_open(io, f, arg, error)) {
                    if (error == EISDIR) {
                        // Opens, but cannot be read as a symbol file.
                        have_symbols_in = symbols_in_unreadable = true;
                    } else {
                        warned = true;
                        std::fprintf(io.err, "Warning: Could not open file `%s' for reading:\n%s\n", arg,
                                     std::strerror(error));
                    }
                    break;
                }
                symbols_in_names.push_back(arg);
                symbols_in_files.emplace_back().take(f);
                have_symbols_in = true;
                std::string text;
                if (!f.read_rest(text, error)) symbols_in_unreadable = true;
                // A line end between two files, so that a last record without
                // one stays a record of its own.
                if (!symbols_in.empty()) symbols_in += '\n';
                symbols_in += text;
                break;
            }
            default:
                return usage_exit(io, prog, 1);
        }
    }

    // A symbol file that cannot be written ends the run: the next build that
    // read it would use old addresses.
    if (symbols_out_failed || listing_out_failed) return cli_fail_exit(io);
    // With -W, a warning about a -X file that cannot be opened ends the run too.
    if (warned && warnings_are_errors) return cli_fail_exit(io);
    if (!have_outname) {
        std::fprintf(io.err, "Error: no output specified\n");
        return usage_exit(io, prog, 1);
    }
    const bool to_stdout = outname == "-";
    output_file image_out;
    if (!to_stdout && !cli_open_output(io, image_out, outname)) return cli_fail_exit(io);
    if (next >= argc) {
        std::fprintf(io.err, "Error: no input given\n");
        return usage_exit(io, prog, 1);
    }
    const char* inname = argv[next];
    input_file in;
    if (!cli_open_input(io, in, inname)) return cli_fail_exit(io);

    // No output may write over an input, nor both outputs be one file.
    input_identity source_file;
    source_file.take(in);
    auto refuse = [&](const std::string& out, const char* with) { return cli_same_file_exit(io, out, with); };
    if (source_file.written_by(image_out)) return refuse(outname, inname);
    if (source_file.written_by(symbols_out)) return refuse(symbols_out_name, inname);
    for (size_t i = 0; i < symbols_in_files.size(); ++i)
        if (symbols_in_files[i].written_by(image_out)) return refuse(outname, symbols_in_names[i].c_str());
    if (image_out.same_file_as(symbols_out)) return refuse(symbols_out_name, outname.c_str());
    if (source_file.written_by(listing_out)) return refuse(listing_out_name, inname);
    for (size_t i = 0; i < symbols_in_files.size(); ++i)
        if (symbols_in_files[i].written_by(listing_out)) return refuse(listing_out_name, symbols_in_names[i].c_str());
    if (image_out.same_file_as(listing_out)) return refuse(listing_out_name, outname.c_str());
    if (symbols_out.same_file_as(listing_out)) return refuse(listing_out_name, symbols_out_name.c_str());
    if (to_stdout) {
        const cli_out_file out = cli_output_file(io);
        if (source_file.written_by(out)) return refuse(outname, inname);
        for (size_t i = 0; i < symbols_in_files.size(); ++i)
            if (symbols_in_files[i].written_by(out)) return refuse(outname, symbols_in_names[i].c_str());
    }

    // The source is mapped: read in place, nothing copied. It is read only
    // while the image is made, before any output is written, and only up
    // to its first line that is too long, which ends the run whatever
    // follows it. A source of 4 GiB or more is refused before it is read.
    input_text source;
    {
        int error = 0;
        if (!in.map_whole(source, cli_read_failed_text(inname, EIO), error, kovel::LINE_MAX_CHARS,
                          kovel::SOURCE_MAX_BYTES + 1)) {
            if (error != INPUT_TOO_LARGE) return cli_read_failed_exit(io, inname, error);
            std::fprintf(io.err, "Error reading input `%s':\nSource too large (4 GiB or more)\n", inname);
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
    std::string listing_text;
    int64_t size = kovel::kovel_file(pc, source.view(), inname, image, have_symbols_in ? &symbols_in : nullptr,
                                     symbols_out.is_open() ? &symbol_text : nullptr, messages,
                                     {.trace = variant.trace,
                                      .warnings_are_errors = warnings_are_errors,
                                      .listing_out = listing_out.is_open() ? &listing_text : nullptr,
                                      .memory_size = memory_size,
                                      .defines = &defines,
                                      .include_dirs = &include_dirs});
    std::fwrite(messages.data(), 1, messages.size(), io.err);
    if (size == kovel::KOVEL_SOURCE_ERROR) return 1;  // reported; no pause
    if (size < 0) {
        std::fprintf(io.err, "Error during assembly\n");
        return cli_fail_exit(io);
    }

    // No output is changed unless all can be written: the files are made
    // ready first (written whole to their temporaries, or given their room
    // where they are written in place); then a symbol stream is written, the
    // image written or put in place, and last the symbol file put in place.
    std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    const bool symbols = symbols_out.is_open();
    int error = 0;
    auto symbols_failed = [&] {
        std::fprintf(io.err, "Warning: Could not write file `%s':\n%s\n", symbols_out_name.c_str(),
                     std::strerror(error));
        return cli_fail_exit(io);
    };
    auto image_failed = [&] {
        cli_write_failed(io, outname, error);
        return cli_fail_exit(io);
    };
    const bool listing = listing_out.is_open();
    auto listing_failed = [&] {
        std::fprintf(io.err, "Warning: Could not write file `%s':\n%s\n", listing_out_name.c_str(),
                     std::strerror(error));
        return cli_fail_exit(io);
    };
    if (symbols && !symbols_out.prepare(symbol_text, error)) return symbols_failed();
    if (listing && !listing_out.prepare(listing_text, error)) return listing_failed();
    if (!to_stdout && !image_out.prepare(bytes, error)) return image_failed();
    const bool symbols_stream = symbols && symbols_out.is_stream();
    const bool listing_stream = listing && listing_out.is_stream();
    if (symbols_stream && !symbols_out.finish(error)) return symbols_failed();
    if (listing_stream && !listing_out.finish(error)) return listing_failed();
    if (to_stdout && !cli_write_output(io, outname, nullptr, bytes)) return cli_fail_exit(io);
    if (!to_stdout && !image_out.finish(error)) return image_failed();
    if (symbols && !symbols_stream && !symbols_out.finish(error)) return symbols_failed();
    if (listing && !listing_stream && !listing_out.finish(error)) return listing_failed();
    return 0;
}

}  // namespace

int kovel_cli(int argc, char** argv, const cli_io& io, const kovel_variant& variant) {
    return cli_guarded(io, "kovel", [&] { return run(argc, argv, io, variant); });
}
