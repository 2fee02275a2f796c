// Numeric local labels against GNU as: the same sources ("1:" defined again
// and again, "1b" and "1f" in branches, jumps and .word values) assembled by
// both from address 0 must give the same words. A few written by hand for
// the cases that matter (the same line, the nearest of several, several
// numbers at once), and a seeded random one of branches between many
// definitions. Registers are written "$n", which both read alike.
//
// KOVEL_TEST_SEED=N runs another random source; a failure names the seed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gnu_probe.h"
#include "image_words.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

const std::string kovel = KOVEL_BIN;

// Branches and jumps between definitions of the numbers 1 to 4; every
// reference names a definition that exists in its direction.
std::string random_source(uint32_t seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int lines = 400;
    // Which numbers are defined on which lines, chosen first.
    std::vector<int> defined(lines, 0);
    for (int i = 0; i < lines; ++i)
        if (pick(0, 3) == 0) defined[i] = pick(1, 4);
    std::string s;
    for (int i = 0; i < lines; ++i) {
        if (defined[i]) s += std::to_string(defined[i]) + ":";
        // A number and a direction that has a definition: at or above this
        // line for "b", below it for "f".
        std::vector<std::string> refs;
        for (int n = 1; n <= 4; ++n) {
            bool back = false, forward = false;
            for (int k = 0; k <= i && !back; ++k) back = defined[k] == n;
            for (int k = i + 1; k < lines && !forward; ++k) forward = defined[k] == n;
            if (back) refs.push_back(std::to_string(n) + "b");
            if (forward) refs.push_back(std::to_string(n) + "f");
        }
        if (refs.empty() || pick(0, 4) == 0) {
            s += "\tnop\n";
            continue;
        }
        const std::string ref = refs[size_t(pick(0, int(refs.size()) - 1))];
        switch (pick(0, 4)) {
            case 0: s += "\tbeq\t$8, $9, " + ref + "\n"; break;
            case 1: s += "\tbne\t$0, $10, " + ref + "\n"; break;
            case 2: s += "\tbgtz\t$11, " + ref + "\n"; break;
            case 3: s += "\tj\t" + ref + "\n"; break;
            default: s += "\t.word\t" + ref + "\n"; break;
        }
    }
    return s;
}

TEST(GnuLocalLabelsDiff, SameWordsAsGnuAs) {
    std::string missing;
    const std::vector<std::string> tools = find_tools({"mips-linux-gnu-as", "mips-linux-gnu-objcopy"}, missing);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";
    const std::string &gnu_as = tools[0], &gnu_objcopy = tools[1];
    const uint32_t seed = test_seed(17);
    SCOPED_TRACE(seed_trace(seed));

    const std::vector<std::string> sources = {
        // back and forward over several definitions, and this line's own
        "1:\tnop\n\tbeq\t$0, $0, 1b\n1:\tbne\t$8, $0, 1b\n\tnop\n\tbeq\t$0, $0, 1f\n\tnop\n1:\tbgtz\t$8, 1f\n"
        "\tnop\n1:\tnop\n",
        // several numbers at once, jumps and words
        "1:\tnop\n2:\tnop\n10:\tj\t2f\n\tnop\n2:\tj\t1b\n\tnop\n\t.word\t1b, 2b, 10b, 1f\n1:\t.word\t1b\n"
        "10:\tbeq\t$0, $0, 10b\n\tnop\n",
        // a loop of the usual shape, with a plain 1 beside the labels 1 and
        // 2 defined once each: the number, as GNU as reads it
        "\tori\t$8, $0, 16\n1:\taddiu\t$8, $8, -1\n\tbgtz\t$8, 1b\n\tnop\n\tbeq\t$9, $0, 2f\n\tnop\n"
        "\taddiu\t$9, $9, 1\n2:\tjr\t$31\n\tnop\n",
        // definitions inside macro expansions, referred to from the lines
        // around the calls and from the next expansion
        ".macro\twait\n1:\tbne\t$8, $0, 1b\n\tnop\n.endm\n"
        ".macro\tskip\n\tbeq\t$9, $0, 1f\n\tnop\n.endm\n"
        "1:\tnop\n\twait\n\tbeq\t$0, $0, 1b\n\tbeq\t$0, $0, 1f\n\tskip\n\twait\n1:\tnop\n\t.word\t1b\n",
        random_source(seed),
    };
    temp_dir d;
    for (size_t n = 0; n < sources.size(); ++n) {
        SCOPED_TRACE("source " + std::to_string(n) + ":\n" + sources[n]);
        d.write("k.s", sources[n]);
        d.write("g.s", std::string(testgen::GNU_SOURCE_HEAD) + ".text\n" + sources[n]);
        const program_result k = run_program(kovel, {"-e", "0", "-o", "k.bin", "k.s"}, "", d.path());
        ASSERT_EQ(k.status, 0) << k.err;
        EXPECT_EQ(k.err, "");
        program_result g = run_program(gnu_as, {"-EB", "-mips2", "-non_shared", "-o", "g.o", "g.s"}, "", d.path());
        ASSERT_EQ(g.status, 0) << g.err;
        g = run_program(gnu_objcopy, {"-O", "binary", "-j", ".text", "g.o", "g.bin"}, "", d.path());
        ASSERT_EQ(g.status, 0) << g.err;
        const std::string mine = d.read("k.bin"), theirs = d.read("g.bin");
        ASSERT_FALSE(mine.empty());
        ASSERT_GE(theirs.size(), mine.size());
        int reported = 0;
        for (size_t i = 0; i + 4 <= mine.size() && reported < 10; i += 4) {
            const uint32_t a = word_at(mine, i), b = word_at(theirs, i);
            if (a != b) ++reported, ADD_FAILURE() << std::hex << "at 0x" << i << ": 0x" << a << ", GNU as 0x" << b;
        }
    }
}

}  // namespace
