// Expressions: their values (C's operators and precedence in 64 bits, as
// GNU as computes where it agrees with C), the operands that were read
// short before and now read to their end, the text that no operand reads
// (a warning, the word unchanged), the errors of an expression, and
// warnings as errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_words.h"
#include "kovel.h"
#include "kovel_operands.h"

namespace {

std::string report(const std::string& line, const char* kind, const std::string& message) {
    return "kovel:t.s:1: `" + line + "' " + kind + ":\n" + message + "\n";
}

class ExpressionValues : public ::testing::Test {
protected:
    std::string messages;
    kovel::assembler a{"t.s", "", 0x80, messages};
    void SetUp() override {
        a.symbols.sym_add("x", 0x1000);
        a.symbols.sym_add("high", 0x80001000);
        a.symbols.sym_add("FIX_LUT", 0x40);
    }
};

// Every value as an expression reads it: where the rules of its position
// take an expression's result unchecked.
TEST_F(ExpressionValues, CPrecedenceIn64Bits) {
    const rsp::value_rules any{rsp::names_rule::none, 0, false, false};
    const rsp::value_rules immediate = rsp::value_rules_of(rsp::part_syntax::simm16);
    struct row {
        const char* text;
        int64_t value;
        bool halves = false;
    };
    const row rows[] = {
        // precedence and grouping as in C (GNU as: 1+2<<1 is 5, 6&3+1 is 3)
        {"1+2<<1", 6},
        {"2<<1*3", 16},
        {"6&3+1", 4},
        {"5&1==1", 1},
        {"3==1+2", 1},
        {"1|2^3&4", 3},
        {"10-4-3", 3},
        {"100/10/5", 2},
        {"2*(3+4)", 14},
        {"((((7))))", 7},
        {"1 < 2 && 2 < 1 || 3 >= 3", 1},
        {"4 != 4", 0},
        {"5 <= 4", 0},
        {"5 > 4", 1},
        {"0 && 1 / 1", 0},
        // unary operators; true is 1
        {"-5+2", -3},
        {"- -5", 5},
        {"~0", -1},
        {"!0", 1},
        {"!7", 0},
        {"+-+3", -3},
        // 64 bits, division toward zero, arithmetic >>
        {"0xA4040010 >> 16", 0xA404},
        {"0xFFFFFFFF > 0", 1},
        {"0xFFFFFFFF + 1", int64_t(1) << 32},
        {"1 << 63 >> 63", -1},
        {"-16 >> 2", -4},
        {"-7 / 2", -3},
        {"-7 % 2", -1},
        {"7 % -2", 1},
        {"1 << 64", 0},
        {"-1 >> 70", -1},
        {"0x7FFFFFFFFFFFFFFF + 1", INT64_MIN},
        {"(-0x7FFFFFFFFFFFFFFF - 1) / -1", INT64_MIN},
        {"0xFFFFFFFFFFFFFFFF + 0", -1},
        // literals
        {"0b101 + 0", 5},
        {"010 + 0", 8},
        {"0X1f + 0", 31},
        {"'A' + 0", 65},
        {"' ' + ','", 32 + 44},
        {"'\\n' + '\\\\'", 10 + 92},
        // symbols: addresses, unsigned
        {"x + 4", 0x1004},
        {"high >> 16", 0x8000},
        {"high - x", 0x80000000},
        {"FIX_LUT+16", 0x50},
        // halves of an expression, and halves in one
        {"%hi(x + 0x8000)", 1, true},
        {"%lo(x + 0x8000)", -0x7000, true},
        {"%lo(0x12345678)+4", 0x567C, true},
        {"%hi(0x12348000) << 16", 0x12350000, true},
        {"(%hi(high) << 16) + %lo(high)", 0x80001000, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const kovel::value_read v = kovel::evaluate(a, r.text, r.halves ? immediate : any);
        ASSERT_TRUE(v.found) << int(v.fail);
        EXPECT_TRUE(v.computed || v.half != kovel::value_read::half_kind::none);
        EXPECT_EQ(v.value, r.value);
        EXPECT_EQ(v.end, std::string(r.text).size());
    }
    EXPECT_EQ(messages, "");
}

// Where an expression ends: at the first text that cannot go on with it.
TEST_F(ExpressionValues, ReadingStopsWhereTheExpressionEnds) {
    const rsp::value_rules any{rsp::names_rule::none, 0, false, false};
    struct row {
        const char* text;
        int64_t value;
        size_t end;
    };
    const row rows[] = {
        {"16+16(t0)", 32, 5},  {"4 * 4 , 5", 16, 5},   {"10abc", 10, 2}, {"09", 0, 1},   {"0x1_000", 1, 3},
        {"4 +", 4, 1},         {"4)", 4, 1},           {"2]", 2, 1},     {"5 5", 5, 1},  {"0x", 0, 1},
        {"0b2", 0, 1},         {"3 ! 4", 3, 1},        {"1 = 2", 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const kovel::value_read v = kovel::evaluate(a, r.text, any);
        ASSERT_TRUE(v.found) << int(v.fail);
        EXPECT_EQ(v.value, r.value);
        EXPECT_EQ(v.end, r.end);
    }
}

// An operand nested deeper than the reader's stack is an error of the
// source, whatever the length of the text, and nothing is read past it.
TEST_F(ExpressionValues, DeepNestingIsAnErrorNotACrash) {
    const rsp::value_rules any{rsp::names_rule::none, 0, false, false};
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    const std::string minus = std::string(100000, '-') + "1";
    const std::string ok = std::string(100, '(') + "1" + std::string(100, ')') + "+0";
    for (const std::string& text : {deep, minus}) {
        const kovel::value_read v = kovel::evaluate(a, text, any);
        EXPECT_FALSE(v.found);
        EXPECT_EQ(v.fail, kovel::value_read::failure::too_deep);
    }
    const kovel::value_read v = kovel::evaluate(a, ok, any);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.value, 1);
    // The text ends within a term: nothing beyond it is looked at.
    const std::string text = "1+'A";
    EXPECT_FALSE(kovel::evaluate(a, std::string_view(text).substr(0, 3), any).found);
}

struct line_case {
    std::string line;
    std::string hex;      // the image; empty: an error
    std::string message;  // the warning (with an image) or the error; "" for none
};

void expect_lines(const std::vector<line_case>& cases, const std::string& head = "") {
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> image;
        std::string messages;
        const int64_t n = kovel::kovel_file(0x80, head + c.line + "\n", "t.s", image, nullptr, nullptr, messages);
        const bool error = c.hex.empty();
        EXPECT_EQ(n, error ? kovel::KOVEL_SOURCE_ERROR : int64_t(image.size()));
        std::string hex = hex_of(image);
        // The line's own bytes: those after the head's.
        if (!error && !head.empty()) hex = hex.substr(hex.size() - c.hex.size());
        EXPECT_EQ(hex, c.hex);
        const std::string line_no = head.empty() ? "1" : "2";
        std::string want = c.message.empty() ? "" : report(c.line, error ? "Error assembling" : "Warning", c.message);
        if (!head.empty() && !want.empty()) want.replace(want.find(":1:"), 3, ":" + line_no + ":");
        EXPECT_EQ(messages, want);
    }
}

// The everyday habits that were read only up to their first number, and
// the text that no operand reads: each now gives the value its text says,
// or a warning that names what is not read (and the same word as before).
TEST(Expressions, OperandsAreReadToTheirEnd) {
    expect_lines({
        // read short before, whole now
        {"addiu t0, zero, 4*4", "24 08 00 10", ""},
        {"addiu t0, zero, 4 * 4", "24 08 00 10", ""},
        {"addiu t0, zero, 16-1", "24 08 00 0f", ""},
        {"addiu t0, zero, 0b101", "24 08 00 05", ""},
        {"vadd v1, v2, v3[0x8]", "4b 03 10 50", ""},
        {"vadd v1, v2, v3[010]", "4b 43 10 50", ""},  // decimal: 10
        {"lqv v1[0], 16+16(t0)", "c9 01 20 02", ""},
        {"lqv v1[0], 16 + 16(t0)", "c9 01 20 02", ""},
        {"mtc2 t0, v1[2*2]", "48 88 09 00", ""},
        {"sll t0, t1, 1<<2", "00 09 41 00", ""},
        {"ctc2 t0, FLAG1+1", "48 c8 10 00", ""},
        {"vsaw v1, 8|1", "4b 20 00 5d", ""},
        {"lui t0, %hi(0xA4040010)", "3c 08 a4 04", ""},
        {"ori t0, t0, 0xA4040010 >> 16", "35 08 a4 04", ""},
        {"addiu t0, zero, 'A'", "24 08 00 41", ""},
        {".word 1 << 4 | 1", "00 00 00 11", ""},
        {".word 0x40000000 * 2, 0xA4040000 | 0x10, -0x40000000 * 2", "80 00 00 00 a4 04 00 10 80 00 00 00", ""},
        {".half 1+1, (2, 3)", "", "Missing terminating `)'\n"},  // a list splits outside parentheses
        {".half 0x10000 - 1", "ff ff", ""},
        {".byte 'z' - 'a'", "19", ""},
        {".align 2*2\n.byte 1", "01", ""},
        {"j 0x1000 + 4", "08 00 04 01", ""},
        {"beq zero, zero, 0x80 + 8", "10 00 00 01", ""},
        // today's value, and a warning about the text not read
        {"addiu t0, zero, 09", "24 08 00 00", "Ignored text `9' after `addiu t0, zero, 0'"},
        {"addiu t0, zero, 0x1_000", "24 08 00 01", "Ignored text `_000' after `addiu t0, zero, 0x1'"},
        {"addiu t0, zero, 10abc", "24 08 00 0a", "Ignored text `abc' after `addiu t0, zero, 10'"},
        {"addiu t0, zero, 4+", "24 08 00 04", "Ignored text `+' after `addiu t0, zero, 4'"},
        {"addiu t0, zero, 4)", "24 08 00 04", "Ignored text `)' after `addiu t0, zero, 4'"},
        {"add t0, t1, t2, t3", "01 2a 40 20", "Ignored text `, t3' after `add t0, t1, t2'"},
        {"nop junk", "00 00 00 00", "Ignored text `junk' after `nop'"},
        {"lw t0, 4x, sp", "8f a8 00 04", "Ignored text `x' after `lw t0, 4'"},
        {"add $5x, t1, t2", "01 2a 28 20", "Ignored text `x' after `add $5'"},
        {"mfc0 t0, $4.5", "40 08 20 00", "Ignored text `.5' after `mfc0 t0, $4'"},
        {"vadd v1.e3, v2, v3[0]", "4a 03 10 50", "Ignored text `.e3' after `vadd v1'"},
        {"vadd v1, v2, v3[2", "4a 43 10 50", "Missing `]' after `vadd v1, v2, v3[2'"},
        {"lqv v1[0], 16(t0", "c9 01 20 01", "Missing `)' after `lqv v1[0], 16(t0'"},
        {".word 1 2", "00 00 00 01", "Ignored text `2' after `.word 1'"},
        {".single 1.5x", "3f c0 00 00", "Ignored text `x' after `.single 1.5'"},
    });
    // A label named 10 hides 10 where it always did; .word reads the number.
    expect_lines({{"addiu t0, zero, 10", "24 08 00 80", ""},
                  {".word 10", "00 00 00 0a", ""},
                  {"addiu t0, zero, 10+0", "24 08 00 0a", ""}},
                 "10: nop\n");
    // Symbols in offsets.
    expect_lines({{"lqv v1[0], FIX_LUT+16(r0)", "c8 01 20 09", ""},
                  {"lw t0, FIX_LUT + 4, zero", "8c 08 00 84", ""},
                  {"lqv v1[0], FIX_LUT+8(r0)", "", "offset must be 16 byte aligned"}},
                 "FIX_LUT: nop\n");
}

TEST(Expressions, LowHalfPlusFour) {
    std::vector<uint8_t> image;
    std::string messages;
    const std::string src = "x: nop\n .align 0x8000\ny: nop\n addiu t0, t0, %lo(y)+4\n ori t0, t0, %lo(x+4)\n";
    ASSERT_GT(kovel::kovel_file(0x80, src, "t.s", image, nullptr, nullptr, messages), 0) << messages;
    // y at 0x8000: its signed low half is -32768, plus 4.
    EXPECT_EQ(hex_of(std::vector<uint8_t>(image.end() - 8, image.end())), "25 08 80 04 35 08 00 84");
    EXPECT_EQ(messages, "");
}

// .align is read by both passes; its warning comes once.
TEST(Expressions, AlignmentWarnsOnce) {
    std::vector<uint8_t> image;
    std::string messages;
    const std::string src = ".byte 1\n.align 4 junk\n.byte 2\n";
    ASSERT_EQ(kovel::kovel_file(0x80, src, "t.s", image, nullptr, nullptr, messages), 5);
    EXPECT_EQ(hex_of(image), "01 00 00 00 02");
    EXPECT_EQ(messages, "kovel:t.s:2: `.align 4 junk' Warning:\nIgnored text `junk' after `.align 4'\n");
}

TEST(Expressions, Errors) {
    expect_lines({
        {"addiu t0, zero, 4/0", "", "Division by zero in `4/0'"},
        {"addiu t0, zero, 4 % (2 - 2)", "", "Division by zero in `4 % (2 - 2)'"},
        {".word 1/0", "", "Division by zero in `1/0'"},
        {"addiu t0, zero, nowhere+1", "", "Undefined symbol `nowhere' in `nowhere+1'"},
        {"vadd v1, v2, v3[x + 1]", "", "Undefined symbol `x' in `x + 1'"},
        {".half 2*nowhere", "", "Undefined symbol `nowhere' in `2*nowhere'"},
        {"addiu t0, zero, (4+4", "", "Missing terminating `)'\n"},
        {"ori t0, zero, %lo(4+4", "", "Missing terminating `)'\n"},
        {".word 0x10000000000000000 + 1", "", "Number `0x10000000000000000' does not fit 64 bits"},
        {".word " + std::string(200, '(') + "1" + std::string(200, ')'), "",
         "Expression nested too deeply (more than 128 operators and parentheses open)"},
        // what the field takes is checked on the result
        {"addiu t0, zero, 0x4000 * 2", "", "immediate value `0x4000 * 2' out of range"},
        {"ori t0, zero, 1 - 2", "", "immediate value `1 - 2' out of range"},
        {"j 0x100000000 + 0x1000", "", "Target `0x100000000 + 0x1000' out of range\n"},
        {".word 0x80000000 * 2", "", "Unable to generate a value for `0x80000000 * 2'"},
        {".word -0x40000000 * 2 - 1", "", "Unable to generate a value for `-0x40000000 * 2 - 1'"},
        {"sll t0, t1, 16 * 2", "", "Overflow error: shift amount must be between 0 and 31"},
        {"lqv v1[0], 8+0(t0)", "", "offset must be 16 byte aligned"},
        // a name or number alone keeps the message of its position
        {"addiu t0, zero, nowhere", "", "`nowhere' is not a valid immediate value"},
        {"addiu t0, zero, 0x80000000", "", "`0x80000000' is not a valid immediate value"},
        {"addiu t0, zero, %lo()", "", "`%lo()' is not a valid immediate value"},
        {".word nowhere", "", "Unable to generate a value for `nowhere'"},
        {"sll t0, t1, nowhere", "", "Syntax error: Missing 1 paramater"},
    });
}

TEST(Expressions, WarningsAsErrors) {
    for (const char* line : {"nop junk", ".half 70000", "vadd v1, v2, v3[2"}) {
        SCOPED_TRACE(line);
        std::vector<uint8_t> image;
        std::string warned, stopped;
        const std::string src = std::string(line) + "\nnop\n";
        const int64_t n = kovel::kovel_file(0x80, src, "t.s", image, nullptr, nullptr, warned);
        ASSERT_EQ(n, int64_t(image.size()));
        EXPECT_NE(warned.find("' Warning:\n"), std::string::npos) << warned;
        EXPECT_EQ(kovel::kovel_file(0x80, src, "t.s", image, nullptr, nullptr, stopped,
                                    {.warnings_are_errors = true}),
                  kovel::KOVEL_SOURCE_ERROR);
        EXPECT_TRUE(image.empty());
        std::string as_error = warned;
        as_error.replace(as_error.find("' Warning:\n"), 11, "' Error assembling:\n");
        EXPECT_EQ(stopped, as_error);
    }
}

}  // namespace
