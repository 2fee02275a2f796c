// The pseudo-instructions against GNU as: a seeded generator writes a few
// thousand lines of every pseudo-instruction and other form of a row that
// GNU as knows (instruction_text.h: li and la of numbers at the edges of
// their forms and at random, move, b, bal, beqz, bnez to labels above and
// below, neg, negu, not, the two-operand forms, immediates for registers,
// loads and stores without a base), la of labels, and li and la of
// constants; both are assembled from 0x80 and the words must be identical.
// The one form GNU as writes otherwise (li of a label: one addiu, whatever
// the label's address) and those it does not know (subi, subiu) are left
// to the unit tests.
//
// The seed is printed; KOVEL_TEST_SEED=N runs another one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "image_words.h"
#include "instruction_text.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

const std::string kovel = KOVEL_BIN;

constexpr int LINES = 3000;
constexpr int LABELS = 150;
constexpr int CONSTANTS = 8;

TEST(GnuPseudoDiff, RandomPseudoInstructionsEncodeAlike) {
    std::string missing;
    const std::vector<std::string> tools =
        find_tools({"mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy"}, missing);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";

    const uint32_t seed = test_seed(17);
    std::printf("seed %u (%s)\n", unsigned(seed), seed_trace(seed).c_str());
    SCOPED_TRACE(seed_trace(seed));
    testgen::seeded_chooser drawn(seed);
    testgen::chooser& choose = drawn.choose;
    testgen::line_maker maker(choose, testgen::text_rules{.every_base = true});

    // Constants of both sources, at the edges of li's forms.
    std::string kovel_src, gnu_src = ".set noreorder\n.set noat\n";
    const int64_t edges[] = {0x7FFF, 0x8000, 0xFFFF, 0x10000, -1, -0x8000, 0xFFFF8000, 0x12345678};
    for (int i = 0; i < CONSTANTS; ++i) {
        const std::string v = std::to_string(edges[i]);
        kovel_src += "K" + std::to_string(i) + " = " + v + "\n";
        gnu_src += ".set K" + std::to_string(i) + ", " + v + "\n";
    }
    gnu_src += ".text\n.globl __start\n__start:\n";
    const auto label = [&] { return "L" + std::to_string(choose.pick(0, LABELS - 1)); };
    const auto target = [&] { return std::pair<std::string, uint32_t>(label(), 0); };  // GNU gives the words

    std::vector<int> label_at;
    for (int i = 0; i < LABELS; ++i) label_at.push_back(int(choose.pick(0, LINES)));
    std::sort(label_at.begin(), label_at.end());
    std::vector<std::string> lines;
    size_t next_label = 0;
    for (int n = 0; n <= LINES; ++n) {
        for (; next_label < label_at.size() && label_at[next_label] == n; ++next_label) {
            const std::string def = "L" + std::to_string(next_label) + ":\n";
            kovel_src += def;
            gnu_src += def;
        }
        if (n == LINES) break;
        std::string text, gnu;
        const int64_t kind = choose.pick(0, 19);
        const std::string reg = "$" + std::to_string(choose.pick(0, 31));
        if (kind == 0) {
            text = gnu = "la " + reg + ", " + label() + (choose.chance(50) ? "" : " + " + std::to_string(choose.pick(0, 0x10000)));
        } else if (kind == 1) {
            text = gnu = std::string(choose.chance(50) ? "li " : "la ") + reg + ", K" +
                         std::to_string(choose.pick(0, CONSTANTS - 1));
        } else {
            const testgen::line_maker::pseudo_line l = maker.make_pseudo(0, target);
            if (l.gnu.empty()) {
                --n;
                continue;
            }
            text = l.text;
            gnu = l.gnu;
        }
        kovel_src += "\t" + text + "\n";
        gnu_src += "\t" + gnu + "\n";
        lines.push_back(text);
    }

    temp_dir d;
    d.write("k.s", kovel_src);
    d.write("g.s", gnu_src);
    program_result k = run_program(kovel, {"-o", "k.bin", "-l", "k.lst", "k.s"}, "", d.path());
    ASSERT_EQ(k.status, 0) << k.err;
    program_result g = run_program(tools[0], {"-EB", "-march=mips32", "-non_shared", "-o", "g.o", "g.s"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;
    g = run_program(tools[1], {"-EB", "-Ttext=0x80", "-o", "g.elf", "g.o"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;
    g = run_program(tools[2], {"-O", "binary", "-j", ".text", "g.elf", "g.bin"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;

    const std::string mine = d.read("k.bin"), theirs = d.read("g.bin");
    // The GNU section may carry alignment padding behind the last instruction.
    ASSERT_GE(theirs.size(), mine.size());
    ASSERT_EQ(theirs.find_first_not_of('\0', mine.size()), std::string::npos) << "GNU as wrote more words";
    // The listing names each word's line: the first difference is reported with its line.
    const std::string listing = d.read("k.lst");
    int reported = 0;
    for (size_t i = 0; i + 4 <= mine.size(); i += 4) {
        const uint32_t a = word_at(mine, i), b = word_at(theirs, i);
        if (a == b) continue;
        char at[16];
        std::snprintf(at, sizeof at, "%08zX", 0x80 + i);
        const size_t row = listing.find(at);
        const size_t end = row == std::string::npos ? row : listing.find('\n', row);
        ADD_FAILURE() << std::hex << "at 0x" << 0x80 + i << ": 0x" << a << ", GNU 0x" << b << "; listing: "
                      << (row == std::string::npos ? std::string("(none)") : listing.substr(row, end - row));
        if (++reported == 10) break;
    }
    EXPECT_GT(lines.size(), size_t(LINES / 2));
}

}  // namespace
