// A flat image from GNU binutils: a source in a test's directory assembled
// with mips-linux-gnu-as, linked with its text at an address, and its text
// section written out as raw bytes, as kovel writes an image.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

struct gnu_tools {
    std::string as, ld, objcopy;
    std::string missing;  // the tools not found, for the skip message

    gnu_tools() {
        const std::vector<std::string> t =
            find_tools({"mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy"}, missing);
        as = t[0];
        ld = t[1];
        objcopy = t[2];
    }

    // The text of `source` (a file of `d`) at `address`; `as_options` go
    // before the file name. On failure the image is empty and `err` says
    // which tool refused what.
    std::string image(const temp_dir& d, const std::string& source, const std::string& address,
                      const std::vector<std::string>& as_options, std::string& err) const {
        std::vector<std::string> args = {"-EB", "-mips1", "-mabi=32", "-o", "g.o"};
        args.insert(args.end(), as_options.begin(), as_options.end());
        args.push_back(source);
        const struct {
            const std::string& tool;
            std::vector<std::string> args;
        } steps[] = {
            {as, args},
            {ld, {"-EB", "-e", "0", "-Ttext=" + address, "-o", "g.elf", "g.o"}},
            {objcopy, {"-O", "binary", "-j", ".text", "g.elf", "g.bin"}},
        };
        for (const auto& s : steps) {
            const program_result p = run_program(s.tool, s.args, "", d.path());
            if (p.status != 0) {
                err = s.tool + ": " + p.err;
                return "";
            }
        }
        return d.read("g.bin");
    }
};
