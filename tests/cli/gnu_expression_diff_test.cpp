// Expressions against a real peer: a seeded generator writes random fully
// parenthesised expressions over + - * / % << >> & | ^ and ~ of
// non-negative numbers (decimal, hexadecimal and octal), as .word values and
// as the immediates of ori and addiu, and GNU as must give the same words.
// Where GNU as reads expressions otherwise (its precedence, -1 for a true
// comparison, a logical >> of a negative value, its shifts by 64 or more)
// the generator does not go: the parentheses fix the order, a right shift
// takes a value that is not negative, shift counts stay below 64, no
// divisor is 0. The values are kept to what each place takes by a mask.
//
// The seed is fixed; KOVEL_TEST_SEED=N runs another one, and a failure
// names the seed it ran with.
#include <gtest/gtest.h>

#include <cstdio>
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

constexpr int LINES = 1500;
// An instruction's text is read up to its 255th character.
constexpr size_t TEXT_MAX = 200;

struct expression {
    std::string text;
    int64_t value;
};

class generator {
public:
    explicit generator(uint32_t seed) : rng_(seed), choose_(testgen::engine_chooser(rng_)) {}

    // An expression of at most `depth` levels of operators.
    expression make(int depth) {
        for (;;) {
            expression e = draw(depth);
            if (e.text.size() <= TEXT_MAX) return e;
        }
    }

private:
    expression number() {
        uint64_t v;
        switch (choose_.pick(0, 3)) {
            case 0: v = uint64_t(choose_.pick(0, 9)); break;
            case 1: v = uint64_t(choose_.pick(0, 0xFFFF)); break;
            case 2: v = uint64_t(choose_.pick(0, 0xFFFFFFFF)); break;
            default: v = uint64_t(choose_.pick(0, 0x7FFFFFFFFFFF)); break;
        }
        char b[32];
        switch (choose_.pick(0, 2)) {
            case 0: std::snprintf(b, sizeof b, "%llu", (unsigned long long)v); break;
            case 1: std::snprintf(b, sizeof b, "0x%llx", (unsigned long long)v); break;
            default: std::snprintf(b, sizeof b, "0%llo", (unsigned long long)v); break;
        }
        return {b, int64_t(v)};
    }

    expression draw(int depth) {
        if (depth == 0 || choose_.chance(25)) return number();
        static const char* const ops[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "~"};
        for (;;) {
            const std::string op = ops[choose_.below(std::size(ops))];
            if (op == "~") {
                const expression x = draw(depth - 1);
                return {"( ~ " + x.text + " )", int64_t(~uint64_t(x.value))};
            }
            const expression x = draw(depth - 1);
            expression y;
            if (op == "<<" || op == ">>") {
                const int64_t n = choose_.pick(0, 40);
                y = {std::to_string(n), n};
            } else {
                y = draw(depth - 1);
            }
            const uint64_t ux = uint64_t(x.value), uy = uint64_t(y.value);
            int64_t v;
            if (op == "+") v = int64_t(ux + uy);
            else if (op == "-") v = int64_t(ux - uy);
            else if (op == "*") v = int64_t(ux * uy);
            else if (op == "/" || op == "%") {
                if (y.value == 0 || (x.value == INT64_MIN && y.value == -1)) continue;
                v = op == "/" ? x.value / y.value : x.value % y.value;
            } else if (op == "<<") v = int64_t(ux << y.value);
            else if (op == ">>") {
                if (x.value < 0) continue;
                v = x.value >> y.value;
            } else if (op == "&") v = int64_t(ux & uy);
            else if (op == "|") v = int64_t(ux | uy);
            else v = int64_t(ux ^ uy);
            return {"( " + x.text + " " + op + " " + y.text + " )", v};
        }
    }

    std::mt19937 rng_;
    testgen::chooser choose_;
};

TEST(GnuExpressionDiff, RandomExpressionsEvaluateAlike) {
    std::string missing;
    const std::vector<std::string> tools = find_tools({"mips-linux-gnu-as", "mips-linux-gnu-objcopy"}, missing);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";
    const std::string &gnu_as = tools[0], &gnu_objcopy = tools[1];

    const uint32_t seed = test_seed(16);
    SCOPED_TRACE(seed_trace(seed));
    std::printf("expressions from seed %u\n", unsigned(seed));

    generator gen(seed);
    std::string kovel_src, gnu_src = std::string(testgen::GNU_SOURCE_HEAD) + ".text\n";
    std::vector<std::string> lines;
    std::vector<uint32_t> expected;
    for (int n = 0; n < LINES; ++n) {
        const expression e = gen.make(int(1 + n % 5));
        std::string own, gnu;
        switch (n % 3) {
            case 0:
                own = ".word ( " + e.text + " ) & 0x7fffffff";
                gnu = ".word ( " + e.text + " ) & 0x7fffffff";
                expected.push_back(uint32_t(e.value & 0x7FFFFFFF));
                break;
            case 1:
                own = "ori t0, zero, ( " + e.text + " ) & 0xffff";
                gnu = "ori $8, $0, ( " + e.text + " ) & 0xffff";
                expected.push_back(0x34080000u | uint32_t(e.value & 0xFFFF));
                break;
            default:
                own = "addiu t0, zero, ( ( " + e.text + " ) & 0xffff ) - 0x8000";
                gnu = "addiu $8, $0, ( ( " + e.text + " ) & 0xffff ) - 0x8000";
                expected.push_back(0x24080000u | uint32_t(((e.value & 0xFFFF) - 0x8000) & 0xFFFF));
                break;
        }
        kovel_src += own + "\n";
        gnu_src += gnu + "\n";
        lines.push_back(own);
    }

    temp_dir d;
    d.write("k.s", kovel_src);
    d.write("g.s", gnu_src);
    program_result k = run_program(kovel, {"-W", "-o", "k.bin", "k.s"}, "", d.path());
    ASSERT_EQ(k.status, 0) << k.err;
    program_result g = run_program(gnu_as, {"-EB", "-mips2", "-non_shared", "-o", "g.o", "g.s"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;
    g = run_program(gnu_objcopy, {"-O", "binary", "-j", ".text", "g.o", "g.bin"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;

    const std::string mine = d.read("k.bin"), theirs = d.read("g.bin");
    ASSERT_EQ(mine.size(), 4 * lines.size());
    ASSERT_GE(theirs.size(), mine.size());
    int reported = 0;
    for (size_t i = 0; i < lines.size() && reported < 10; ++i) {
        const uint32_t a = word_at(mine, 4 * i), b = word_at(theirs, 4 * i);
        if (a != b)
            ++reported, ADD_FAILURE() << std::hex << "line " << std::dec << i + 1 << ": `" << lines[i] << "' gives 0x"
                                      << std::hex << a << ", GNU as 0x" << b;
        // The generator's own reckoning, so that a fault both share shows too.
        else if (a != expected[i])
            ++reported, ADD_FAILURE() << "line " << i + 1 << ": `" << lines[i] << "' gives 0x" << std::hex << a
                                      << " with GNU as, 0x" << expected[i] << " reckoned";
    }
}

}  // namespace
