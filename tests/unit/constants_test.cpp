// Constants and register names: their values as each line sees them, in
// both passes; the registers they stand for; their errors; and the symbol
// file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovel.h"
#include "source_messages.h"

namespace {

struct assembled {
    int64_t size;
    std::string hex;
    std::string messages;
    std::string symbols;
};

// The image as hexadecimal words (the last one perhaps shorter), blank-separated.
std::string words_hex(const std::vector<uint8_t>& image) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < image.size(); ++i) {
        if (i % 4 == 0 && i != 0) s += ' ';
        std::snprintf(b, sizeof b, "%02X", image[i]);
        s += b;
    }
    return s;
}

// With `symbols_in`, or `write_symbols`, the symbol file is written too.
assembled assemble(const std::string& source, const std::string* symbols_in = nullptr, bool write_symbols = false) {
    std::vector<uint8_t> image;
    assembled r;
    r.size = kovel::kovel_file(0x80, source, "t.s", image, symbols_in,
                               symbols_in || write_symbols ? &r.symbols : nullptr, r.messages);
    r.hex = words_hex(image);
    return r;
}


struct value_case {
    const char* source;
    const char* hex;
};

TEST(Constants, EachUseSeesTheValueSetLastAboveIt) {
    const value_case cases[] = {
        {"SIZE = 4*4\n.word SIZE\n", "00000010"},
        {".equ BASE, 0x100\nSIZE=16\n.word BASE+SIZE, BASE|SIZE\n", "00000110 00000110"},
        {".set n, 1\n.word n\n.set n, n+1\n.word n\n.set n, n << 4\n.word n\n", "00000001 00000002 00000020"},
        // A constant takes the value of another as it is then.
        {".set n, 1\nm = n\n.set n, 2\n.word m, n\n", "00000001 00000002"},
        // Labels above and below; a single label is its address, 0 to 2^32-1.
        {"start: nop\nEND = start + 8\n.word END\n", "00000000 00000088"},
        {".equ AT, later\n.word AT\nlater: nop\n", "00000084 00000000"},
        // 64 bits while computed: only what is written must fit.
        {"BIG = 0x100000000\n.word BIG >> 32, BIG - 1\n", "00000001 FFFFFFFF"},
        {"M = -1\n.word M, M+1\naddiu t0, zero, M\n", "FFFFFFFF 00000000 2408FFFF"},
        // Halves: the low one signed, as it pairs with the high one's carry.
        {".equ L, %lo(0x18000)\n.equ H, %hi(0x18000)\naddiu t0, zero, L\nlui t1, H\n", "24088000 3C090002"},
        // Wherever a value is read.
        {"E = 3\nO = 16\nS = 2\nvadd v1, v2, v3[E]\nlqv v1[0], O(t0)\nsll t0, t1, S\n.byte E, O\n.half O\n",
         "4A631050 C9012001 00094080 03100010"},
        {".set A, 8\n.byte 1\n.align A\n.set A, 2\n.byte A\n", "01000000 00000000 02"},
        {"T = target\nbeq zero, zero, T\nnop\ntarget: j T\n", "10000001 00000000 08000022"},
        // After a label on the same line.
        {"here: AT = here + 4\n.word AT\n", "00000084"},
    };
    for (const value_case& c : cases) {
        const assembled r = assemble(c.source);
        EXPECT_EQ(r.hex, c.hex) << c.source;
        EXPECT_EQ(r.messages, "") << c.source;
    }
}

TEST(Constants, ValuesReadToTheirEnd) {
    const assembled r = assemble(".equ X, 1 junk\n.word X\n");
    EXPECT_EQ(r.hex, "00000001");
    EXPECT_EQ(r.messages, warning(1, ".equ X, 1 junk", "Ignored text `junk' after `.equ X, 1'"));
    // A line that begins with a mnemonic is an instruction: `= 5' is text it does not read.
    const assembled m = assemble("nop = 5\n");
    EXPECT_EQ(m.hex, "00000000");
    EXPECT_EQ(m.messages, warning(1, "nop = 5", "Ignored text `= 5' after `nop'"));
}

// A register name reads as the register it stands for: each source with
// names gives the words of the same source written with the registers.
TEST(RegisterNames, EncodeAsTheirRegisters) {
    const struct {
        const char* named;
        const char* plain;
    } cases[] = {
        {".equ vzero, v0\nvadd vzero, v1, vzero[2]\naddu vzero, vzero, vzero\n",
         "vadd v0, v1, v0[2]\naddu v0, v0, v0\n"},
        {".equ ptr, s3\nlw t0, 4, ptr\nlqv v1[0], 16(ptr)\njr ptr\n", "lw t0, 4, s3\nlqv v1[0], 16(s3)\njr s3\n"},
        {".equ k1, v5[15]\nvadd v1, v2, k1\nlqv k1, 16(t0)\nmtc2 t0, k1\n",
         "vadd v1, v2, v5[15]\nlqv v5[15], 16(t0)\nmtc2 t0, v5[15]\n"},
        {"vz = v0\nvz2 = vz\n.equ e3, vz2[3]\nvadd v1, v1, e3\nvadd vz2, vz2, vz2[1]\n",
         "vadd v1, v1, v0[3]\nvadd v0, v0, v0[1]\n"},
        {".equ st, SP_STATUS\n.equ r3, $3\nmtc0 t0, st\nmfc0 t1, r3\naddu r3, r3, r3\nvadd r3, r3, r3[0]\n",
         "mtc0 t0, SP_STATUS\nmfc0 t1, $3\naddu $3, $3, $3\nvadd v3, v3, v3[0]\n"},
        {".equ vcc, FLAG1\n.equ F, FLAG1+1\ncfc2 t0, vcc\nctc2 t1, F\n", "cfc2 t0, FLAG1\nctc2 t1, FLAG2\n"},
        // Set again; the spellings of registers come first where their kind is read.
        {".set tmp, t0\naddu tmp, tmp, tmp\n.set tmp, t1\naddu tmp, tmp, tmp\n", "addu t0, t0, t0\naddu t1, t1, t1\n"},
        {".equ k1, v5[15]\naddu k1, k1, k1\n", "addu k1, k1, k1\n"},
    };
    for (const auto& c : cases) {
        const assembled named = assemble(c.named), plain = assemble(c.plain);
        EXPECT_EQ(plain.messages, "") << c.plain;
        EXPECT_EQ(named.messages, "") << c.named;
        EXPECT_FALSE(plain.hex.empty()) << c.plain;
        EXPECT_EQ(named.hex, plain.hex) << c.named;
    }
}

TEST(Constants, Errors) {
    const struct {
        std::string source;
        std::string messages;
    } cases[] = {
        {"addiu t0, zero, X\nX = 3\n",
         error(1, "addiu t0, zero, X", "Constant `X' used before it is set (on line 2)")},
        {".set X, X+1\n", error(1, ".set X, X+1", "Constant `X' used before it is set (on line 1)")},
        {"X = 1\n.equ X, 2\n", error(2, ".equ X, 2", "Constant `X' already defined on line 1")},
        {".set X, 1\nnop\nX = 2\n", error(3, "X = 2", "Constant `X' already defined on line 1")},
        {".equ X, 1\n.set X, 2\n", error(2, ".set X, 2", "Constant `X' already defined on line 1")},
        {"X: nop\nX = 2\n", error(2, "X = 2", "Name `X' already defined on line 1 as a label")},
        {"X = 2\nnop\nX: nop\n", error(3, "X: nop", "Name `X' already defined on line 1 as a constant")},
        {".equ A, later\n.align A\nlater: nop\n",
         error(2, ".align A", "Value of `A' not known in the first pass (it needs a label further down)")},
        {".equ X\n", error(1, ".equ X", "Syntax error: `.equ' takes a name and a value (`.equ NAME, value')")},
        {".set , 1\n", error(1, ".set , 1", "Missing constant name")},
        {".set noreorder\n.set reorder\n",
         error(2, ".set reorder", "`.set reorder' is not read: instructions are never reordered here, nor delay slots filled")},
        {".set noreorderx\n",
         error(1, ".set noreorderx", "Syntax error: `.set' takes a name and a value (`.set NAME, value')")},
        {".equ 5x, 1\n", error(1, ".equ 5x, 1", "Invalid constant name `5x'")},
        {"a-b = 1\n", error(1, "a-b = 1", "Invalid constant name `a-b'")},
        {".equ ADDRESS_START, 1\n", error(1, ".equ ADDRESS_START, 1", "Invalid constant name `ADDRESS_START'")},
        {std::string(64, 'c') + " = 1\n",
         error(1, std::string(64, 'c') + " = 1",
               "Constant name `" + std::string(64, 'c') + "' is longer than 63 characters")},
        {"X = \n", error(1, "X =", "Unable to generate a value for `X'")},
        {"X = 1/0\n", error(1, "X = 1/0", "Division by zero in `1/0'")},
        {"X = nowhere + 1\n", error(1, "X = nowhere + 1", "Undefined symbol `nowhere' in `nowhere + 1'")},
        // Register names.
        {".equ r, t0\naddiu t0, zero, r\n", error(2, "addiu t0, zero, r", "Register name `r' used as a value in `r'")},
        {".equ r, t0\n.word r+1\n", error(2, ".word r+1", "Register name `r' used as a value in `r+1'")},
        {".equ v0, v3\n", error(1, ".equ v0, v3", "Register name `v0' is itself a register's")},
        {".equ k1, v5[15]\nvadd k1, v1, v2[0]\n",
         error(2, "vadd k1, v1, v2[0]", "Register name `k1' holds an element, which is not read here")},
        {".equ k1, v5[15]\nvadd v1, v1, k1[2]\n",
         error(2, "vadd v1, v1, k1[2]", "Register name `k1' holds an element already")},
        {".equ st, SP_STATUS\naddu st, t0, t0\n", error(2, "addu st, t0, t0", "`st' is not a valid register")},
        {".equ k1, v5[15]\n.equ k2, k1[1]\n.word k2\n", error(2, ".equ k2, k1[1]", "Register name `k1' used as a value in `k1'")},
    };
    for (const auto& c : cases) {
        const assembled r = assemble(c.source);
        EXPECT_EQ(r.size, kovel::KOVEL_SOURCE_ERROR) << c.source;
        EXPECT_EQ(r.messages, c.messages) << c.source;
    }
}

// GNU as's options for what this assembler always does are passed over.
TEST(Constants, SetOptionsOfGnuAsChangeNothing) {
    const assembled with = assemble(".set noreorder\n.set noat\n .set at \nX = 4\naddiu t0, zero, X\n");
    const assembled without = assemble("X = 4\naddiu t0, zero, X\n");
    EXPECT_EQ(with.messages, "");
    EXPECT_GT(with.size, 0);
    EXPECT_EQ(with.hex, without.hex);
    EXPECT_EQ(with.hex, "24080004");
}

// Constants given before the source (-D) are set above its first line, in
// both passes; the source may set them again with .set, not define them.
TEST(Constants, GivenBeforeTheSource) {
    const std::vector<kovel::predefined_constant> defines = {{"N", 7}, {"M", 16}};
    const auto run = [&](const std::string& source, std::string& messages) {
        std::vector<uint8_t> image;
        kovel::kovel_file(0x80, source, "t.s", image, nullptr, nullptr, messages, {.defines = &defines});
        return words_hex(image);
    };
    std::string messages;
    EXPECT_EQ(run(".byte N\n.set M, M + 1\n.byte M\n.align N + 1\n.byte M\n", messages), "07110000 00000000 11");
    EXPECT_EQ(messages, "");
    EXPECT_EQ(run(".byte N\nN = 1\n", messages), "");
    EXPECT_EQ(messages, error(2, "N = 1", "Constant `N' already defined with -D"));
    messages.clear();
    EXPECT_EQ(run("M: nop\n", messages), "");
    EXPECT_EQ(messages, error(1, "M: nop", "Name `M' already defined with -D"));
}

TEST(Constants, AreSymbolsOfTheSymbolFile) {
    // Written after ADDRESS_START with the value set last, hiding a symbol
    // read with -X; register names stay out.
    const std::string in = "X = 0x1234;\nY = 0x10;\n";
    const assembled r = assemble("X = 5\n.set n, 1\n.set n, -1\n.equ vz, v0\nlabel: .word X, Y\n", &in);
    EXPECT_EQ(r.hex, "00000005 00000010");
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.symbols,
              "ADDRESS_START = 0x00000080;\nn = 0xffffffff;\nX = 0x00000005;\nlabel = 0x00000080;\n"
              "Y = 0x00000010;\n");
    // The file gives the constants to another source.
    const assembled other = assemble(".word X, n\naddiu t0, zero, n\n", &r.symbols);
    EXPECT_EQ(other.hex, "00000005 FFFFFFFF 2408FFFF");
    // A value that 32 bits cannot hold is left out, with a warning.
    const assembled big = assemble("BIG = 0x100000000\nnop\n", nullptr, true);
    EXPECT_EQ(big.symbols, "ADDRESS_START = 0x00000080;\n");
    EXPECT_EQ(big.messages, warning(1, "BIG = 0x100000000",
                                    "Constant `BIG' (4294967296) is not written to the symbol file: it does "
                                    "not fit 32 bits"));
}

// Definitions lay out nothing: labels before one still get the padding
// warning of the data after it, and the line of a repeated label is found
// across them.
TEST(Constants, DefinitionsStandBetweenLabelsAndTheirText) {
    const assembled r = assemble(".byte 1\nx:\nY = 3\n.half 2\n");
    EXPECT_EQ(r.hex, "01000002");
    EXPECT_EQ(r.messages, warning(2, "x:", "Label `x' stays at 0x81, but the data after it is aligned to 0x82"));
    const assembled twice = assemble("a:\nX = 1\nb: nop\na: nop\n");
    EXPECT_EQ(twice.messages, error(4, "a: nop", "Label `a' already defined on line 1"));
}

}  // namespace
