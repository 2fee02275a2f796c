// Numbers of every form at the positions that read them: each position's
// rules (base prefix or decimal, names before or after numbers, a number
// beyond 32 bits clamped or no value) give the same results whatever the
// length and form of the number, short ones (read at once) and long or
// octal ones (read digit by digit) alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_words.h"
#include "kovel.h"

namespace {

struct number_case {
    const char* line;
    const char* hex;      // the image, when the line assembles
    const char* message;  // a warning (with an image) or the error (without one); "" for none
};

TEST(Evaluator, NumberFormsAtEveryPosition) {
    const number_case cases[] = {
        // .byte: clamped to 32 bits, then cut to 8 with a warning
        {".byte 0xFFFFFFFF", "ff", "Value truncated to fit (2147483647 => -1)"},
        {".byte -0xFFFFFFFF", "00", "Value truncated to fit (-2147483648 => 0)"},
        {".byte 99999999999999999999", "ff", "Value truncated to fit (2147483647 => -1)"},
        {".byte 0000000000000000000000012", "0a", ""},  // octal, however many zeros
        // .word: a number that does not fit is a name
        {".word 0x7FFFFFFF", "7f ff ff ff", ""},
        {".word -0x80000000", "80 00 00 00", ""},
        {".word 2147483647", "7f ff ff ff", ""},
        {".word 0xFFFFFFFF", "ff ff ff ff", ""},
        {".word 0x100000000", "", "Unable to generate a value for `0x100000000'"},
        {".word 999999999999999", "", "Unable to generate a value for `999999999999999'"},
        // .half: what follows the number is not read
        {".half 0x", "00 00", "Ignored text `x' after `.half 0'"},
        {".half 0x1g", "00 01", "Ignored text `g' after `.half 0x1'"},
        {".half 010", "00 08", ""},
        {".half +0x10", "00 10", ""},
        {".half -0x8000", "80 00", ""},
        // shift amounts: base prefix, clamped
        {"sll t0, t1, 0x1f", "00 09 47 c0", ""},
        {"sll t0, t1, 0xFFFFFFFF", "", "Overflow error: shift amount must be between 0 and 31"},
        {"sll t0, t1, 0x1F0", "", "Overflow error: shift amount must be between 0 and 31"},
        // elements and indexes: decimal only
        {"vadd v1, v2, v3[08]", "4b 03 10 50", ""},
        {"vadd v1, v2, v3[0x2]", "4a 43 10 50", ""},  // a 0x number where a decimal one is read
        {"mfc2 t0, v1[-0]", "48 08 08 00", ""},
        // vector offsets: base prefix, no value beyond 32 bits
        {"lqv v1[0], 0x10(t0)", "c9 01 20 01", ""},
        {"lqv v1[0], -0x3f0(t0)", "c9 01 20 41", ""},
        {"lqv v1[0], 0x100000010(t0)", "", "Invalid offset `0x100000010'"},
        // immediates: names first, then numbers with base prefix
        {"addiu t0, t0, 0x7fff", "25 08 7f ff", ""},
        {"addiu t0, t0, -0x8000", "25 08 80 00", ""},
        {"addiu t0, t0, 000000000000000000007", "25 08 00 07", ""},
        {"ori t0, t0, 0xffffffffffffffff", "", "`0xffffffffffffffff' is not a valid immediate value"},
        // the vsaw selector
        {"vsaw v1, 0x000000000000000A", "4b 40 00 5d", ""},
        {"vsaw v1, -0", "4a 00 00 5d", ""},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> image;
        std::string messages;
        const int64_t n = kovel::kovel_file(0x80, std::string(c.line) + "\n", "t.s", image, nullptr, nullptr, messages);
        const bool error = *c.hex == '\0';
        const std::string header =
            std::string("kovel:t.s:1: `") + c.line + "' " + (error ? "Error assembling" : "Warning") + ":\n";
        EXPECT_EQ(n, error ? kovel::KOVEL_SOURCE_ERROR : int64_t(image.size()));
        EXPECT_EQ(hex_of(image), c.hex);
        EXPECT_EQ(messages, *c.message ? header + c.message + "\n" : "");
    }
}

}  // namespace
