// Which rows of the instruction table GNU as knows at the -march it is run
// with: a source with one line of each row, for GNU as to assemble once, and
// the rows whose line GNU as refused with "opcode not supported on this
// processor" (a MIPS instruction of a later level). Every other refusal is
// the caller's to report.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "instruction_text.h"

namespace testgen {

// What GNU as sources start with: no delay-slot filling, no macros, $1 free.
inline constexpr const char* GNU_SOURCE_HEAD = ".set noreorder\n.set noat\n.set nomacro\n";

struct gnu_probe {
    std::string source;
    std::vector<const rsp::op_row*> row_of_line;  // by line number; null for the lines around the rows
};

inline gnu_probe make_gnu_probe(const std::vector<const rsp::op_row*>& rows) {
    gnu_probe p;
    p.source = std::string(GNU_SOURCE_HEAD) + ".text\nP:\n";
    for (char ch : p.source)
        if (ch == '\n') p.row_of_line.push_back(nullptr);
    p.row_of_line.push_back(nullptr);  // line numbers count from 1
    std::minstd_rand rng(1);
    chooser choose = engine_chooser(rng);
    text_rules rules;
    rules.gnu = true;
    line_names names;
    names.target = [](rsp::part_syntax) { return std::string("P"); };
    line_maker maker(choose, rules, names);
    for (const rsp::op_row* r : rows) {
        p.source += maker.make(*r, 0x80).gnu + "\n";
        p.row_of_line.push_back(r);
    }
    return p;
}

// The rows GNU as does not know, from its messages on the probe assembled as
// `file`; `other` gets the lines of every other error.
inline std::vector<const rsp::op_row*> gnu_unknown_rows(const gnu_probe& p, const std::string& file,
                                                        const std::string& messages, std::string& other) {
    std::vector<const rsp::op_row*> unknown;
    std::istringstream in(messages);
    std::string line;
    const std::string prefix = file + ":";
    while (std::getline(in, line)) {
        if (line.find("Error:") == std::string::npos) continue;
        size_t n = 0;
        if (line.rfind(prefix, 0) == 0) n = size_t(std::strtoul(line.c_str() + prefix.size(), nullptr, 10));
        if (n > 0 && n < p.row_of_line.size() && p.row_of_line[n] &&
            line.find("opcode not supported on this processor") != std::string::npos)
            unknown.push_back(p.row_of_line[n]);
        else
            other += line + "\n";
    }
    return unknown;
}

}  // namespace testgen
