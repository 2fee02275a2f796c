// dunvik -X (label names from kovel's symbol files) and -d (ranges listed as
// data), as a user runs them, and the round trip through kovel with both.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "image_words.h"
#include "rsp_word.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string dunvik = DUNVIK_BIN;

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// name -> address of a symbol file's text (the last record of a name wins,
// as it does for kovel).
std::map<std::string, uint32_t> read_symbols(const std::string& text) {
    std::map<std::string, uint32_t> out;
    std::istringstream in(text);
    std::string name, eq, addr;
    while (in >> name >> eq >> addr) out[name] = uint32_t(std::stoul(addr, nullptr, 0));
    return out;
}

// The label lines ("name:") of a listing, in order.
std::vector<std::string> label_lines(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.back() == ':' && line[0] != '\t') out.push_back(line.substr(0, line.size() - 1));
    return out;
}

bool has_line(const std::string& listing, const std::string& line) {
    return ("\n" + listing).find("\n" + line + "\n") != std::string::npos;
}

// A small program at 0x04001000: a call, a loop, a jump through a table in
// the code, two names at one address.
const char* const PROGRAM =
    "main:\n"
    "    jal send_dma\n"
    "    nop\n"
    "loop:\n"
    "    bne t0, r0, loop\n"
    "    nop\n"
    "    j handler_1\n"
    "    nop\n"
    "table:\n"
    "    .word handler_0, handler_1\n"
    "send_dma:\n"
    "dma_entry:\n"
    "    jr ra\n"
    "    nop\n"
    "handler_0:\n"
    "    break\n"
    "handler_1:\n"
    "    break\n";

struct program_dir {
    temp_dir d;
    program_dir() {
        d.write("imem.s", PROGRAM);
        program_result p =
            run_program(kovel, {"-e", "0x04001000", "-S", "imem.sym", "-o", "imem.bin", "imem.s"}, "", d.path());
        EXPECT_EQ(p.status, 0) << p.err;
    }
    program_result list(std::vector<std::string> opts) const {
        opts.insert(opts.begin(), {"-p", "0x04001000"});
        opts.push_back("imem.bin");
        return run_program(dunvik, opts, "", d.path());
    }
};

// Names in the label lines, the directives and the operands; addresses
// without a name keep their own; the last of several -X files hides a name of
// an earlier one; of two names at one address the first in file order.
TEST(DunvikNames, LabelsTakeTheNamesOfTheSymbolFiles) {
    program_dir pd;
    pd.d.write("other.sym", "loop = 0x04001100;\nspin = 0x04001008;\n");
    pd.d.write("hide.sym", "send_dma = 0x04001000;\n");
    struct row {
        std::vector<std::string> opts;
        std::vector<std::string> lines;  // each one a line of the listing
        std::vector<std::string> labels;
    };
    const row rows[] = {
        {{},
         {"\tjal    func_0x04001020", "\tbne    t0, r0, l_0x04001008", "\t.globl func_0x04001000"},
         {"func_0x04001000", "l_0x04001008", "func_0x04001020", "func_0x0400102C"}},
        // kovel -S writes the labels from the last defined to the first:
        // dma_entry stands before send_dma.
        {{"-X", "imem.sym"},
         {"\tjal    dma_entry", "\tbne    t0, r0, loop", "\tj      handler_1", "\t.globl main", "\t.ent main",
          "\t.end main"},
         {"main", "loop", "dma_entry", "handler_1"}},
        // "loop" now names 0x04001100, which has no label; 0x04001008 takes
        // the other name of the later file.
        {{"-X", "imem.sym", "-X", "other.sym"}, {"\tbne    t0, r0, spin"}, {"main", "spin", "dma_entry", "handler_1"}},
        // The other way round, imem.sym's loop hides the other one, and still
        // spin comes first in file order.
        {{"-X", "other.sym", "-X", "imem.sym"}, {"\tbne    t0, r0, spin"}, {"main", "spin", "dma_entry", "handler_1"}},
        // A later file's send_dma names the start; the start's own names come
        // first in the file order of imem.sym.
        {{"-X", "imem.sym", "-X", "hide.sym"}, {"\tjal    dma_entry"}, {"main", "loop", "dma_entry", "handler_1"}},
        {{"-X", "hide.sym"}, {"\tjal    func_0x04001020"}, {"send_dma", "l_0x04001008", "func_0x04001020", "func_0x0400102C"}},
        // With -r too.
        {{"-r", "-X", "imem.sym"}, {"\tjal    dma_entry", "\tbne    t0, r0, loop"}, {}},
    };
    for (const row& r : rows) {
        std::string trace;
        for (const std::string& o : r.opts) trace += o + " ";
        SCOPED_TRACE(trace);
        program_result p = pd.list(r.opts);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, "");
        for (const std::string& line : r.lines) EXPECT_TRUE(has_line(p.out, line)) << line << "\n" << p.out;
        if (r.opts.empty() || r.opts[0] != "-r") {
            EXPECT_EQ(label_lines(p.out), r.labels) << p.out;
        }
    }
}

// Which names a label can take: the ones kovel reads back as that label in a
// label line, a branch, a jump and a .word. Each accepted name is checked
// against kovel itself; a refused one is named once on standard error, and
// the label keeps its own name (or the next usable one of its address).
TEST(DunvikNames, UnusableNamesAreReportedOnceAndLeftOut) {
    const char* const WARN_FIRST = "it does not start with a letter, `_' or `$'";
    const char* const WARN_OTHER = "it holds a character other than letters, digits, `_', `.' and `$'";
    const char* const WARN_GENERATED = "it is the name of the label of another address";
    struct row {
        std::string name;
        const char* fault;  // null: used
    };
    const std::string longest = "L" + std::string(62, 'x');  // 63 characters
    const row rows[] = {
        {longest, nullptr}, {"send_dma", nullptr}, {"_x", nullptr}, {"$loop", nullptr}, {"a.b$c9", nullptr},
        {"t0", nullptr},  // a register name, still read as the label in these places
        {"$v0", nullptr}, {"j", nullptr}, {"l_0x00000088", nullptr},  // the address's own form
        {"func_0x00000088", nullptr}, {"l_0x0000008c", nullptr},      // lower-case digits: no form of the listing
        {"1st", WARN_FIRST}, {".text", WARN_FIRST}, {"-x", WARN_FIRST}, {"%hi", WARN_FIRST},
        {"a:b", WARN_OTHER}, {"a#b", WARN_OTHER}, {"a-b", WARN_OTHER}, {"a,b", WARN_OTHER}, {"x(1)", WARN_OTHER},
        {"a;b", WARN_OTHER}, {"l_0x00000080", WARN_GENERATED}, {"func_0x0000008C", WARN_GENERATED},
    };
    // 0x80: jal 0x88; nop; 0x88: jr ra; nop. The label at 0x88 gets the name.
    const std::string image = words({0x0C000022, 0, 0x03E00008, 0});
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir d;
        d.write("in.bin", image);
        // The name twice in the file and once more in a second file: one
        // warning all the same.
        d.write("a.sym", r.name + " = 0x88;\n" + r.name + " = 0x00000088;\n");
        d.write("b.sym", r.name + " = 0x88;\nlast = 0x88;\n");
        program_result p = run_program(dunvik, {"-X", "a.sym", "-X", "b.sym", "in.bin"}, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        const std::vector<std::string> labels = label_lines(p.out);
        ASSERT_EQ(labels.size(), 2u) << p.out;
        if (!r.fault) {
            EXPECT_EQ(p.err, "");
            EXPECT_EQ(labels[1], r.name);
            EXPECT_TRUE(has_line(p.out, "\tjal    " + r.name)) << p.out;
            EXPECT_TRUE(has_line(p.out, "\t.end " + r.name)) << p.out;
            // kovel reads it back: the listing with -r rebuilds, and the name
            // labels 0x88.
            p = run_program(dunvik, {"-r", "-X", "a.sym", "in.bin"}, "", d.path());
            ASSERT_EQ(p.status, 0) << p.err;
            d.write("b.s", p.out);
            p = run_program(kovel, {"-S", "b.sym", "-o", "b.bin", "b.s"}, "", d.path());
            ASSERT_EQ(p.status, 0) << p.err;
            EXPECT_EQ(p.err, "");
            EXPECT_EQ(d.read("b.bin"), image);
            EXPECT_EQ(read_symbols(d.read("b.sym"))[r.name], 0x88u) << d.read("b.sym");
        } else {
            EXPECT_EQ(p.err, "Warning: symbol `" + r.name + "' not used as a label: " + r.fault + "\n");
            EXPECT_EQ(labels[1], "last");
        }
    }
    // ADDRESS_START (in every file kovel writes) is passed over silently.
    temp_dir d;
    d.write("in.bin", image);
    d.write("a.sym", "ADDRESS_START = 0x00000080;\nADDRESS_START = 0x00000088;\n");
    program_result p = run_program(dunvik, {"-X", "a.sym", "in.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(label_lines(p.out), (std::vector<std::string>{"func_0x00000080", "func_0x00000088"}));
}

TEST(DunvikNames, SymbolFileAndRangeErrors) {
    temp_dir d;
    d.write("in.bin", words({0x0C000022, 0, 0x03E00008, 0}));
    d.write("good.sym", "x = 0x88;\n");
    d.write("bad.sym", "x = 0x88;\ny = z;\n");
    d.write("long.sym", std::string(64, 'a') + " = 0x88;\n");
    d.write("noeq.sym", "x 0x88\n");
    struct row {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string range_help = "' for -d (START-END, END above START)\n";
    const row rows[] = {
        {{"-X", "none.sym"}, "Error opening input `none.sym':\nNo such file or directory\n"},
        {{"-X", "good.sym", "-X", "bad.sym"}, "Error reading symbol file `bad.sym'\n"},
        {{"-X", "long.sym"}, "Error reading symbol file `long.sym'\n"},
        {{"-X", "noeq.sym"}, "Error reading symbol file `noeq.sym'\n"},
        {{"-X", "."}, "Error opening input `.':\nIs a directory\n"},
        {{"-d", "0x80"}, "Error: invalid data range `0x80" + range_help},
        {{"-d", "0x80-"}, "Error: invalid data range `0x80-" + range_help},
        {{"-d", "-0x80"}, "Error: invalid data range `-0x80" + range_help},
        {{"-d", "0x90-0x80"}, "Error: invalid data range `0x90-0x80" + range_help},
        {{"-d", "0x80-0x80"}, "Error: invalid data range `0x80-0x80" + range_help},
        {{"-d", "a-b"}, "Error: invalid data range `a-b" + range_help},
        {{"-d", "0x80-0x84x"}, "Error: invalid data range `0x80-0x84x" + range_help},
        {{"-d", "0x80-0x100000000"}, "Error: invalid data range `0x80-0x100000000" + range_help},
        {{"-d", ""}, "Error: invalid data range `" + range_help},
    };
    for (const row& r : rows) {
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"-o", "out.s", "in.bin"});
        program_result p = run_program(dunvik, args, "", d.path());
        EXPECT_EQ(p.status, 1) << r.args.back();
        EXPECT_EQ(p.err, r.err);
        EXPECT_EQ(p.out, "");
        EXPECT_FALSE(d.exists("out.s"));
    }
}

// The data lines of ranges, against the words 0x80..0x9F of an image of
// 34 bytes: a jal to 0x90, then words of which some hold code addresses.
TEST(DunvikData, RangesAreListedAsData) {
    const std::string image = words({0x0C000024, 0x00000000, 0x00000090, 0x00000088, 0x03E00008, 0x00000000,
                                     0x11223344, 0x00000084}) +
                              "\xAB\xCD";
    struct row {
        std::vector<std::string> ranges;
        std::vector<std::string> lines;  // the lines without function directives
    };
    // The lines of the words at 0x88, 0x8C, 0x98 and 0x9C as instructions.
    const std::string W88 = "// ?", W8C = "jr     r0", W98 = "beq    t1, v0, l_0x0000CDAC", W9C = "sllv   r0, r0, r0";
    const row rows[] = {
        {{}, {"func_0x00000080:", "jal    func_0x00000090", "nop", W88, W8C, "func_0x00000090:", "jr     ra", "nop", W98,
              W9C, ".byte 0xAB", ".byte 0xCD"}},
        // The table: 0x90 is a function already; 0x88 is a word of the table
        // itself, so no code, and no label.
        {{"0x88-0x90"}, {"func_0x00000080:", "jal    func_0x00000090", "nop", ".word func_0x00000090", ".word 0x00000088",
                         "func_0x00000090:", "jr     ra", "nop", W98, W9C, ".byte 0xAB", ".byte 0xCD"}},
        // A table that names 0x84: a local label there. Its first word, a
        // branch, is no branch now: no l_0x0000CDAC.
        {{"0x98-0xA0"}, {"func_0x00000080:", "jal    func_0x00000090", "l_0x00000084:", "nop", W88, W8C,
                         "func_0x00000090:", "jr     ra", "nop", ".word 0x11223344", ".word l_0x00000084", ".byte 0xAB",
                         ".byte 0xCD"}},
        // Ragged ends: a word that a range enters or leaves inside is listed
        // whole, cut where the range begins or ends; ranges that overlap or
        // touch are one; the tail stays bytes.
        {{"0x99-0x9B", "0x9A-0x9E", "0x9E-0xA2"},
         {"func_0x00000080:", "jal    func_0x00000090", "l_0x00000084:", "nop", W88, W8C, "func_0x00000090:", "jr     ra",
          "nop", ".byte 0x11", ".byte 0x22", ".half 0x3344", ".word l_0x00000084", ".byte 0xAB", ".byte 0xCD"}},
        {{"0x9E-0xA0"}, {"func_0x00000080:", "jal    func_0x00000090", "nop", W88, W8C, "func_0x00000090:", "jr     ra",
                         "nop", W98, ".half 0x0000", ".half 0x0084", ".byte 0xAB", ".byte 0xCD"}},
        {{"0x81-0x82"}, {"func_0x00000080:", ".byte 0x0C", ".byte 0x00", ".half 0x0024", "nop", W88, W8C, "jr     ra",
                         "nop", W98, W9C, ".byte 0xAB", ".byte 0xCD"}},
        // Partly outside the image, and wholly outside: left out there. The
        // jal is data now, so 0x90 is no function.
        {{"0x00-0x84", "0x1000-0x2000"},
         {"func_0x00000080:", ".word 0x0C000024", "nop", W88, W8C, "jr     ra", "nop", W98, W9C, ".byte 0xAB", ".byte 0xCD"}},
        // Wrapping around 2^32 from below the start.
        {{"-0x10-0x88"}, {"func_0x00000080:", ".word 0x0C000024", ".word 0x00000000", W88, W8C, "jr     ra", "nop", W98, W9C,
                          ".byte 0xAB", ".byte 0xCD"}},
    };
    for (const row& r : rows) {
        std::vector<std::string> args;
        for (const std::string& range : r.ranges) args.insert(args.end(), {"-d", range});
        SCOPED_TRACE(r.ranges.empty() ? "no -d" : r.ranges[0]);
        temp_dir d;
        d.write("in.bin", image);
        args.push_back("in.bin");
        program_result p = run_program(dunvik, args, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, "");
        std::vector<std::string> lines;
        std::istringstream in(p.out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line.rfind("\t.globl", 0) == 0 || line.rfind("\t.ent", 0) == 0 ||
                line.rfind("\t.end", 0) == 0)
                continue;
            if (line[0] == '\t') line.erase(0, 1);
            if (line.rfind("// ?", 0) == 0) line = "// ?";
            lines.push_back(line);
        }
        EXPECT_EQ(lines, r.lines) << p.out;
        // And -r with the same ranges rebuilds the image.
        args.insert(args.begin(), "-r");
        p = run_program(dunvik, args, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        d.write("b.s", p.out);
        p = run_program(kovel, {"-o", "b.bin", "b.s"}, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(d.read("b.bin"), image);
    }
}

// A jump table in the code, named: the table's words name the handlers.
TEST(DunvikData, JumpTableNamesItsTargets) {
    program_dir pd;
    program_result p = pd.list({"-X", "imem.sym", "-d", "0x04001018-0x04001020"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has_line(p.out, "\t.word handler_0")) << p.out;
    EXPECT_TRUE(has_line(p.out, "\t.word handler_1")) << p.out;
    EXPECT_TRUE(has_line(p.out, "handler_0:")) << p.out;
    p = pd.list({"-d", "0x04001018-0x04001020"});
    EXPECT_TRUE(has_line(p.out, "\t.word l_0x04001028")) << p.out;
    EXPECT_TRUE(has_line(p.out, "l_0x04001028:")) << p.out;
}

// The round trip on random images with random symbol files: the listing of
// a random image (dunvik -r) with its labels renamed at random is the
// source; kovel -X consts -S a.sym of it gives a.bin; dunvik -X a.sym -d
// ... -r of a.bin, assembled by kovel, gives the same bytes, and every label
// line names its address with the first usable name that a.sym gives it.
TEST(DunvikNames, RandomRoundTripThroughKovel) {
    const uint32_t seed = test_seed(18);
    SCOPED_TRACE(seed_trace(seed));
    std::mt19937 rng(seed);
    const std::regex generated("\\b(?:l|func)_0x[0-9A-F]{8}\\b");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        temp_dir d;
        const uint32_t pc = 0x04001000 + 4 * uint32_t(rng() % 64);
        const size_t count = 16 + rng() % 200;
        std::vector<uint32_t> ws;
        for (size_t i = 0; i < count; ++i) {
            uint32_t w = uint32_t(rng());
            const uint32_t target = pc + 4 * uint32_t(rng() % count);
            switch (rng() % 8) {
                case 0: w = (w & 0x03FF0000u) | rsp::MKOP(rsp::OP_BNE) | ((target - (pc + 4 * uint32_t(i)) - 4) >> 2 & 0xFFFF); break;
                case 1: w = rsp::MKOP(rsp::OP_JAL) | ((target >> 2) & 0x3FFFFFF); break;
                case 2: w = target; break;  // a table entry, when -d covers it
                default: break;
            }
            ws.push_back(w);
        }
        d.write("in.bin", words(ws));
        program_result p = run_program(dunvik, {"-r", "-p", hex32(pc), "in.bin"}, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        // Rename every label of the listing: names made of the characters a
        // name may hold, some with one that it may not (which kovel takes in
        // a label line, but dunvik must not use).
        std::map<std::string, std::string> renamed;
        std::string source;
        std::string text = p.out;
        for (std::sregex_iterator it(text.begin(), text.end(), generated), end; it != end; ++it) {
            const std::string old = it->str();
            if (renamed.count(old)) continue;
            std::string name = "n" + std::to_string(renamed.size()) + (rng() % 2 ? "_x" : "$.y");
            renamed[old] = name;
        }
        size_t last = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), generated), end; it != end; ++it) {
            source += text.substr(last, size_t(it->position()) - last) + renamed[it->str()];
            last = size_t(it->position() + it->length());
        }
        source += text.substr(last);
        d.write("src.s", source);
        // Constants: a bad name and a good one at some labelled addresses (in
        // a file read before the labels, so they stand after them in a.sym),
        // and at some other addresses.
        std::string consts;
        for (size_t i = 0; i < count / 4; ++i) {
            const uint32_t at = pc + 4 * uint32_t(rng() % count);
            consts += (rng() % 2 ? "bad-" : "c_") + std::to_string(i) + " = " + hex32(at) + ";\n";
        }
        d.write("consts.sym", consts);
        p = run_program(kovel, {"-e", hex32(pc), "-X", "consts.sym", "-S", "a.sym", "-o", "a.bin", "src.s"}, "",
                        d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        ASSERT_EQ(d.read("a.bin"), d.read("in.bin"));
        // a.sym in file order: the first usable name of each address.
        std::map<uint32_t, std::string> first_name;
        {
            std::istringstream in(d.read("a.sym"));
            std::string name, eq, addr;
            const std::map<std::string, uint32_t> visible = read_symbols(d.read("a.sym"));
            while (in >> name >> eq >> addr) {
                const uint32_t a = uint32_t(std::stoul(addr, nullptr, 0));
                if (name == "ADDRESS_START" || name.find('-') != std::string::npos || visible.at(name) != a) continue;
                first_name.emplace(a, name);
            }
        }
        std::vector<std::string> args = {"-r", "-p", hex32(pc), "-X", "a.sym"};
        const uint32_t from = pc + 4 * uint32_t(rng() % count);
        const std::string range = hex32(from) + "-" + hex32(from + 1 + uint32_t(rng() % 64));
        if (round % 2) args.insert(args.end(), {"-d", range});
        args.push_back("a.bin");
        p = run_program(dunvik, args, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        // A bad name of a labelled address is reported.
        EXPECT_EQ(p.err.find("Warning: symbol `c_"), std::string::npos) << p.err;
        const std::string listing = p.out;
        d.write("b.s", listing);
        p = run_program(kovel, {"-e", hex32(pc), "-S", "b.sym", "-o", "b.bin", "b.s"}, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(d.read("b.bin"), d.read("a.bin"));
        // Every label line: its address from b.sym; the name a.sym gives it
        // first, if any.
        const std::map<std::string, uint32_t> b = read_symbols(d.read("b.sym"));
        size_t named = 0;
        for (const std::string& label : label_lines(listing)) {
            const uint32_t addr = b.at(label);
            auto it = first_name.find(addr);
            if (it == first_name.end()) {
                EXPECT_TRUE(std::regex_match(label, generated)) << label;
            } else {
                EXPECT_EQ(label, it->second) << hex32(addr);
                ++named;
            }
        }
        EXPECT_GT(named, 0u) << listing;
    }
}

}  // namespace
