// The scalar instructions against a real peer: a seeded generator writes a
// few thousand random lines of every row of the instruction table that GNU
// as can be given (each part of its operand kinds has a GNU spelling),
// branches and jumps to labels above and below, %hi/%lo of labels and of
// symbols at any address, both in this assembler's syntax and in GNU as
// syntax (instruction_text.h); both are assembled from 0x80 and the words
// must be identical.
//
// The two syntaxes differ in: loads and stores ('lw rt, offset, base' with an
// unsigned 16-bit offset here, 'lw rt, offset(base)' with a signed one in
// GNU), jalr ('jalr rs, rd' here, 'jalr rd, rs' in GNU), registers (by name
// or number here, by number in GNU), and symbols at fixed addresses (a
// symbol file here, .set in GNU). Register choices that GNU as refuses are
// not drawn; rows GNU as does not know at -mips2 are left out, and named.
//
// The seed is fixed; KOVEL_TEST_SEED=N runs another one, and a failure
// names the seed it ran with.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gnu_probe.h"
#include "image_words.h"
#include "instruction_text.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::vector<std::string> GNU_AS_OPTIONS = {"-EB", "-mips2", "-non_shared"};

constexpr int INSTRUCTIONS = 4000;
constexpr int LABELS = 200;
constexpr int FIXED_SYMBOLS = 12;

struct line_pair {
    std::string kovel, gnu;
};

class generator {
public:
    generator(uint32_t seed, std::vector<const rsp::op_row*> rows)
        : rng_(seed), choose_(testgen::engine_chooser(rng_)), rows_(std::move(rows)) {
        for (int i = 0; i < FIXED_SYMBOLS; ++i) fixed_.push_back(uint32_t(rng_()));
    }

    // Both sources, the symbol file for this assembler, and the instruction
    // lines in order (for the failure report).
    void write(std::string& kovel_src, std::string& gnu_src, std::string& symbols, std::vector<line_pair>& lines) {
        gnu_src = testgen::GNU_SOURCE_HEAD;
        for (int i = 0; i < FIXED_SYMBOLS; ++i) {
            char b[64];
            std::snprintf(b, sizeof b, "H%d = 0x%08x;\n", i, unsigned(fixed_[size_t(i)]));
            symbols += b;
            std::snprintf(b, sizeof b, ".set H%d, 0x%08x\n", i, unsigned(fixed_[size_t(i)]));
            gnu_src += b;
        }
        gnu_src += ".text\n.globl __start\n__start:\n";

        testgen::text_rules rules;
        rules.every_base = true;
        rules.varied_commas = true;
        rules.symbol_percent = 20;
        rules.gnu = true;
        testgen::line_names names;
        names.target = [this](rsp::part_syntax s) {
            return s == rsp::part_syntax::jump && !choose_.chance(80) ? std::string() : label();
        };
        names.symbol = [this] { return choose_.chance(50) ? label() : fixed(); };
        testgen::line_maker maker(choose_, rules, names);

        // Label i stands in front of instruction label_at[i] (or at the end).
        std::vector<int> label_at;
        for (int i = 0; i < LABELS; ++i) label_at.push_back(int(choose_.pick(0, INSTRUCTIONS)));
        std::sort(label_at.begin(), label_at.end());
        size_t next_label = 0;
        for (int n = 0; n <= INSTRUCTIONS; ++n) {
            for (; next_label < label_at.size() && label_at[next_label] == n; ++next_label) {
                std::string def = std::string("L").append(std::to_string(next_label)) + ":\n";
                kovel_src += def;
                gnu_src += def;
            }
            if (n == INSTRUCTIONS) break;
            const testgen::line l = maker.make(*choose_.one_of(rows_), 0x80 + 4 * uint32_t(n));
            (kovel_src += '\t') += l.text;
            kovel_src += choose_.chance(10) ? "\t# note\n" : "\n";
            ((gnu_src += '\t') += l.gnu) += '\n';
            lines.push_back({l.text, l.gnu});
        }
    }

private:
    std::string label() { return "L" + std::to_string(choose_.pick(0, LABELS - 1)); }
    std::string fixed() { return "H" + std::to_string(choose_.pick(0, FIXED_SYMBOLS - 1)); }

    std::mt19937 rng_;
    testgen::chooser choose_;
    std::vector<const rsp::op_row*> rows_;
    std::vector<uint32_t> fixed_;
};

// The rows to compare: those GNU as can be given, less those it does not
// know at -mips2 (named on the test's output).
std::vector<const rsp::op_row*> rows_gnu_as_knows(const std::string& gnu_as) {
    std::vector<const rsp::op_row*> rows = testgen::rows_where(testgen::gnu_writes);
    const testgen::gnu_probe probe = testgen::make_gnu_probe(rows);
    temp_dir d;
    d.write("probe.s", probe.source);
    std::vector<std::string> args = GNU_AS_OPTIONS;
    args.insert(args.end(), {"-o", "probe.o", "probe.s"});
    const program_result g = run_program(gnu_as, args, "", d.path());
    std::string other;
    const std::vector<const rsp::op_row*> unknown = testgen::gnu_unknown_rows(probe, "probe.s", g.err, other);
    EXPECT_EQ(other, "") << "GNU as refuses lines of the probe:\n" << probe.source;
    for (const rsp::op_row* r : unknown) {
        std::printf("GNU as -mips2 does not know `%s': left out\n", r->mnemonic);
        rows.erase(std::find(rows.begin(), rows.end(), r));
    }
    return rows;
}

TEST(GnuAsDiff, RandomScalarInstructionsEncodeAlike) {
    std::string missing;
    const std::vector<std::string> tools =
        find_tools({"mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy"}, missing);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";
    const std::string &gnu_as = tools[0], &gnu_ld = tools[1], &gnu_objcopy = tools[2];

    const uint32_t seed = test_seed(1);
    SCOPED_TRACE(seed_trace(seed));

    const std::vector<const rsp::op_row*> rows = rows_gnu_as_knows(gnu_as);
    ASSERT_FALSE(rows.empty());
    std::string kovel_src, gnu_src, symbols;
    std::vector<line_pair> lines;
    generator(seed, rows).write(kovel_src, gnu_src, symbols, lines);

    temp_dir d;
    d.write("k.s", kovel_src);
    d.write("syms.txt", symbols);
    d.write("g.s", gnu_src);

    program_result k = run_program(kovel, {"-X", "syms.txt", "-o", "k.bin", "k.s"}, "", d.path());
    ASSERT_EQ(k.status, 0) << k.err;
    std::vector<std::string> as_args = GNU_AS_OPTIONS;
    as_args.insert(as_args.end(), {"-o", "g.o", "g.s"});
    program_result g = run_program(gnu_as, as_args, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;
    g = run_program(gnu_ld, {"-EB", "-Ttext=0x80", "-o", "g.elf", "g.o"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;
    g = run_program(gnu_objcopy, {"-O", "binary", "-j", ".text", "g.elf", "g.bin"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;

    const std::string mine = d.read("k.bin"), theirs = d.read("g.bin");
    ASSERT_EQ(mine.size(), 4 * lines.size());
    // The GNU section may carry alignment padding behind the last instruction.
    ASSERT_GE(theirs.size(), mine.size());
    int reported = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        uint32_t a = word_at(mine, 4 * i), b = word_at(theirs, 4 * i);
        if (a == b) continue;
        ADD_FAILURE() << std::hex << "at 0x" << 0x80 + 4 * i << ": `" << lines[i].kovel << "' gives 0x" << a
                      << ", GNU `" << lines[i].gnu << "' gives 0x" << b;
        if (++reported == 10) break;
    }
}

}  // namespace
