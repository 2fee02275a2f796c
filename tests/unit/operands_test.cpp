// The operand readers on their own: register names, immediates with
// symbols and %hi/%lo, jump targets and branch offsets with their range
// checks, each read by the evaluator. Each runs on an assembler state with a
// few symbols, as the second pass would call it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kovel.h"
#include "kovel_operands.h"
#include "kovel_parts.h"
#include "rsp_regs.h"

namespace {

// The immediate parts, by the sign of their values.
constexpr int SIGNED = 0;
constexpr int UNSIGNED = 1;
const rsp::operand_part& immediate_part(int sign) {
    return rsp::kind_of(sign == SIGNED ? rsp::operand_names::simm16 : rsp::operand_names::uimm16).part[0];
}
const rsp::operand_part& BRANCH = rsp::kind_of(rsp::operand_names::branch).part[0];
const rsp::operand_part& TARGET = rsp::kind_of(rsp::operand_names::target).part[0];
// A text that is no value of its part: the part's message quotes it.
constexpr int32_t NO_VALUE = INT32_MIN;

// An evaluation either returns a value or stops with a message.
struct outcome {
    std::optional<int32_t> value;
    std::string message;   // the report after the line header, without its final "\n"
    std::string warnings;  // the warnings of a value
};

class Evaluators : public ::testing::Test {
protected:
    std::string messages;
    kovel::assembler a{"t.s", "", 0x80, messages};

    void SetUp() override {
        a.symbols.sym_add("carry", 0x12348000);
        a.symbols.sym_add("nocarry", 0x12347FFF);
        a.symbols.sym_add("high", 0x80001000);
        a.symbols.sym_add("allones", 0xFFFFFFFF);
        a.symbols.sym_add("10", 0x40);  // a name that looks like a number
        a.symbols.sym_add("loop", 0x100);
        a.symbols.sym_add("odd", 0x101);
        a.symbols.sym_add("far", 0x4000000);
        a.pc_curr = 0x80;
    }

    template <class F>
    outcome run(F f) {
        messages.clear();
        outcome o;
        try {
            o.value = f();
            o.warnings = messages;
        } catch (const kovel::source_error&) {
            const std::string header = "kovel:t.s:0: `' Error assembling:\n";
            EXPECT_EQ(messages.substr(0, header.size()), header);
            EXPECT_EQ(messages.back(), '\n');
            o.message = messages.substr(header.size(), messages.size() - header.size() - 1);
        }
        return o;
    }
};

struct value_case {
    const char* token;
    int sign;
    int32_t value;  // when no message; NO_VALUE: the part's message for a text that is no value
    const char* message = "";
    const char* warning = "";  // a warning with the value
};

// `invalid` is the part's message for a text that is no value of it.
void expect(const outcome& o, const value_case& c, const char* invalid) {
    SCOPED_TRACE(std::string("token `") + c.token + "'");
    if (*c.message || c.value == NO_VALUE) {
        EXPECT_FALSE(o.value.has_value()) << *o.value;
        EXPECT_EQ(o.message, *c.message ? std::string(c.message) : "`" + std::string(c.token) + "' " + invalid);
    } else {
        ASSERT_TRUE(o.value.has_value()) << o.message;
        EXPECT_EQ(*o.value, c.value);
        EXPECT_EQ(o.warnings, *c.warning ? "kovel:t.s:0: `' Warning:\n" + std::string(c.warning) + "\n" : "");
    }
}

TEST(Registers, ScalarCop0AndVectorNames) {
    struct row {
        const char* token;
        int reg, cop0;
        int32_t vec;
    };
    const row rows[] = {
        {"$31", 31, 31, 31},      {"$32", -1, -1, 32},  {"$0x1F", 0, 0, 0},  // decimal reading stops at the x
        {"$-1", -1, -1, -1},      {"5", -1, -1, -1},    {"t0", 8, -1, -1},   {"$t0", 8, -1, -1},
        {"fp", 30, -1, -1},       {"s8", 30, -1, -1},   {"zero", 0, -1, -1}, {"r0", 0, -1, -1},
        {"$zero", 0, -1, -1},     {"T0", -1, -1, -1},   {"r5", -1, -1, -1},  {"ra", 31, -1, -1},
        {"SP_STATUS", -1, 4, -1}, {"$SP_STATUS", -1, 4, -1}, {"$4", 4, 4, 4}, {"$20", 20, 20, 20},
        {"sp_status", -1, -1, -1}, {"DPC_TMEM", -1, 15, -1}, {"ve0", -1, -1, 0}, {"v0", 2, -1, 0},
        {"ve7", -1, -1, 7},       {"$v0", 2, -1, 0},  {"vx", -1, -1, -1},  {"ve", -1, -1, -1},
        {"v40", -1, -1, 40},      {"vf7", -1, -1, -1},  {"", -1, -1, -1},
        {"$v31", -1, -1, 31},     {"$v07", -1, -1, 7},  {"$v", -1, -1, -1},  {"$vx", -1, -1, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.token);
        EXPECT_EQ(kovel::get_reg(r.token), r.reg);
        EXPECT_EQ(kovel::get_cop0_reg(r.token), r.cop0);
        EXPECT_EQ(kovel::get_vec(r.token), r.vec);
    }
}

// Every spelling a source uses reads as its register, and the texts around
// them (other digit runs, signs, blanks, near names) read as "$" and a
// decimal number would in sscanf, or not at all.
TEST(Registers, EverySpellingOfAScalarRegister) {
    for (const rsp::reg_name& r : rsp::SCALAR_REGS) {
        EXPECT_EQ(kovel::get_reg(r.name), r.num) << r.name;
        EXPECT_EQ(kovel::get_reg(std::string("$") + r.name), r.num) << r.name;
        EXPECT_EQ(kovel::get_reg(std::string("$$") + r.name), -1) << r.name;
        EXPECT_EQ(kovel::get_reg(std::string(r.name) + "x"), -1) << r.name;
        EXPECT_EQ(kovel::get_reg(std::string(r.name).substr(1)), -1) << r.name;
    }
    for (int n = 0; n < 32; ++n) {
        const std::string d = std::to_string(n);
        for (const std::string& t : {"$" + d, "$0" + d, "$00" + d, "$+" + d, "$" + d + "x", "$ " + d, " $" + d})
            EXPECT_EQ(kovel::get_reg(t), n) << t;
        EXPECT_EQ(kovel::get_reg(d), -1) << d;
        EXPECT_EQ(kovel::get_reg("$-" + d), n == 0 ? 0 : -1) << d;
    }
    for (const char* t : {"$32", "$99", "$100", "$", "$x", "$-", "$+", "", " ", "$0x1F0"})
        EXPECT_EQ(kovel::get_reg(t), std::string(t) == "$0x1F0" ? 0 : -1) << t;
    EXPECT_EQ(kovel::get_reg(" t0"), 8);
    EXPECT_EQ(kovel::get_reg(" $t0"), 8);
}

TEST_F(Evaluators, Immediates) {
    const value_case cases[] = {
        // ranges
        {"0x7fff", SIGNED, 32767},
        {"0x8000", SIGNED, 0, "immediate value `0x8000' out of range"},
        {"-32768", SIGNED, -32768},
        {"-32769", SIGNED, 0, "immediate value `-32769' out of range"},
        {"0xffff", UNSIGNED, 65535},
        {"0x10000", UNSIGNED, 0, "immediate value `0x10000' out of range"},
        {"-1", UNSIGNED, 0, "immediate value `-1' out of range"},
        {" \t70000", UNSIGNED, 0, "immediate value `70000' out of range"},  // quoted without its blanks
        // number syntax
        {"010", SIGNED, 8},
        {"0x10", SIGNED, 16},
        {"10abc", UNSIGNED, 10, "", "Ignored text `abc' after `10'"},
        {"+7", SIGNED, 7},
        {"0x80000000", SIGNED, NO_VALUE},  // does not fit 32 bits
        {"nowhere", SIGNED, NO_VALUE},     // an undefined label is never 0
        {"", UNSIGNED, NO_VALUE},
        {"%HI(carry)", UNSIGNED, NO_VALUE},  // the prefixes are lower case
        // symbols come first
        {"10", UNSIGNED, 0x40},
        {"loop", SIGNED, 0x100},
        {"ADDRESS_START", SIGNED, 0x80},
        {"carry", UNSIGNED, 0, "immediate value `carry' out of range"},
        {"allones", SIGNED, -1},  // an address read as a 32-bit signed number
        // halves: (hi << 16) + sign-extended lo is the whole value
        {"%hi(carry)", SIGNED, 0x1235},
        {"%lo(carry)", SIGNED, -32768},
        {"%lo(carry)", UNSIGNED, 0x8000},
        {"%hi(nocarry)", UNSIGNED, 0x1234},
        {"%lo(nocarry)", SIGNED, 32767},
        {"%hi(high)", SIGNED, 0x8000},  // a high half is unsigned whatever was asked
        {"%hi(allones)", UNSIGNED, 0},
        {"%lo(allones)", SIGNED, -1},
        {"%lo(allones)", UNSIGNED, 0xFFFF},
        {"%hi(0x7fff8000)", SIGNED, 0x8000},
        {"%hi(-1)", UNSIGNED, 0},
        {"%lo(0x12)", SIGNED, 0x12},
        {"%lo(0x12)junk", SIGNED, 0x12, "", "Ignored text `junk' after `%lo(0x12)'"},
        {"%lo(nocarry)+4", SIGNED, 0, "immediate value `%lo(nocarry)+4' out of range"},  // the sum
        {"%lo(nocarry)-4", SIGNED, 32763},
        {"%hi(10)", UNSIGNED, 0},  // the symbol "10", address 0x40
        {"%lo(10)", UNSIGNED, 0x40},
        {"%hi(0x80001000)", UNSIGNED, 0x8000},  // 64 bits while computed
        {"%lo(nowhere)", SIGNED, NO_VALUE},
        {"%lo()", SIGNED, NO_VALUE},
        {"%lo(", SIGNED, NO_VALUE},
        {"%hi(carry", UNSIGNED, 0, "Missing terminating `)'\n"},
        {"%hi(0x12", UNSIGNED, 0, "Missing terminating `)'\n"},
        {"%lo(12abc)", UNSIGNED, 0, "Missing terminating `)'\n"},
        {"%lo(nowhere", UNSIGNED, NO_VALUE},
    };
    for (const value_case& c : cases)
        expect(run([&] { return kovel::immediate_value(a, immediate_part(c.sign), c.token); }), c,
               "is not a valid immediate value");
}

// A jump's value is the target's word address.
TEST_F(Evaluators, JumpTargets) {
    const value_case cases[] = {
        {"0x1000", 0, 0x1000 >> 2},
        {"0x1002", 0, 0, "Unaligned jump target `0x1002'"},  // not rounded
        {"0x3FFFFFC", 0, 0x3FFFFFC >> 2},
        {"0x3FFFFFF", 0, 0, "Unaligned jump target `0x3FFFFFF'"},
        {"0x4000000", 0, 0, "Target `0x4000000' out of range\n"},
        {"-4", 0, 0, "Target `-4' out of range\n"},
        {"far", 0, 0, "Target `far' out of range\n"},
        {"0x80000000", 0, NO_VALUE},
        {"nowhere", 0, NO_VALUE},
        {"ADDRESS_START", 0, 0x80 >> 2},
        {"loop", 0, 0x100 >> 2},
        {"10", 0, 0x40 >> 2},
        {"012", 0, 0, "Unaligned jump target `012'"},  // octal 10
        {"014", 0, 12 >> 2},
    };
    for (const value_case& c : cases)
        expect(run([&] { return kovel::jump_value(a, TARGET, c.token); }), c, "is not a valid target");
}

TEST_F(Evaluators, BranchOffsets) {
    const value_case cases[] = {
        {"0x84", 0, 0},
        {"0x80", 0, -1},
        {"ADDRESS_START", 0, -1},
        {"loop", 0, (0x100 - 0x84) / 4},
        {"10", 0, (0x40 - 0x84) / 4},
        {"0x20080", 0, 32767},
        {"0x20084", 0, 0, "Branch target `0x20084' out of range"},
        {"-0x1FF7C", 0, -32768},  // 0x84 - 0x20000
        {"-0x1FF80", 0, 0, "Branch target `-0x1FF80' out of range"},
        {"0x82", 0, 0, "Unaligned branch target `0x82'"},
        {"odd", 0, 0, "Unaligned branch target `odd'"},
        {" 0x86", 0, 0, "Unaligned branch target `0x86'"},
        {"0x80000000", 0, NO_VALUE},
        {"nowhere", 0, NO_VALUE},
        {"", 0, NO_VALUE},
    };
    for (const value_case& c : cases)
        expect(run([&] { return kovel::branch_value(a, BRANCH, c.token); }), c, "is not a valid branch");
}

TEST_F(Evaluators, BranchOffsetsAreRelativeToTheInstruction) {
    a.pc_curr = 0x20000;
    outcome o = run([&] { return kovel::branch_value(a, BRANCH, "0x80"); });
    ASSERT_TRUE(o.value.has_value()) << o.message;
    EXPECT_EQ(o.warnings, "");
    EXPECT_EQ(*o.value, (0x80 - 0x20004) / 4);
    o = run([&] { return kovel::branch_value(a, BRANCH, "0x20004"); });
    ASSERT_TRUE(o.value.has_value()) << o.message;
    EXPECT_EQ(o.warnings, "");
    EXPECT_EQ(*o.value, 0);
}

TEST_F(Evaluators, NewestSymbolOfANameWins) {
    a.symbols.sym_add("loop", 0x200);
    outcome o = run([&] { return kovel::immediate_value(a, immediate_part(UNSIGNED), "loop"); });
    ASSERT_TRUE(o.value.has_value()) << o.message;
    EXPECT_EQ(o.warnings, "");
    EXPECT_EQ(*o.value, 0x200);
    o = run([&] { return kovel::jump_value(a, TARGET, "loop"); });
    ASSERT_TRUE(o.value.has_value()) << o.message;
    EXPECT_EQ(o.warnings, "");
    EXPECT_EQ(*o.value, 0x200 >> 2);
}

}  // namespace
