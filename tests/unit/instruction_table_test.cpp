// The instruction and register tables in both directions: every row's
// selector with its operands at the corners of their ranges (the operand
// kinds' own ranges) decodes to that row, and for every row the assembler
// knows, the disassembler's text of that word assembles back to the same
// word. Rows and operands are walked from the table itself, so a new row or
// operand kind is checked without touching this file.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "dunvik.h"
#include "instruction_text.h"
#include "kovel.h"
#include "kovel_operands.h"
#include "rsp_ops.h"
#include "rsp_regs.h"

namespace {

using namespace rsp;

// The values of a row's parts at a corner, in source order.
std::vector<int64_t> corner_values(const op_row& row, uint32_t pc, testgen::corner c) {
    std::vector<int64_t> v;
    testgen::for_each_part(row, [&](const operand_part& p) { v.push_back(testgen::corner_value(p, pc, c, int(v.size()))); });
    return v;
}

uint32_t assemble_one(const std::string& line, uint32_t pc, std::string& messages) {
    std::vector<uint8_t> image;
    int64_t n = kovel::kovel_file(pc, line + "\n", "row.s", image, nullptr, nullptr, messages);
    return n == 4 ? U32(image.data()) : 0xDEADBEEFu;
}

TEST(InstructionTable, EveryRowBothWays) {
    std::minstd_rand rng(7);
    testgen::chooser choose = testgen::engine_chooser(rng);
    testgen::text_rules rules;
    rules.every_base = true;
    rules.varied_commas = true;
    testgen::line_maker maker(choose, rules);
    int assembled = 0;
    for (const op_row& row : op_rows()) {
        if (testgen::lists_whole_word(row)) continue;
        SCOPED_TRACE(row.mnemonic);
        const kovel::opdesc* op = kovel::find_mnemonic(row.mnemonic, std::strlen(row.mnemonic));
        if (!row.assembles()) {
            EXPECT_EQ(op, nullptr) << "the assembler knows a row marked for the disassembler alone";
            EXPECT_EQ(&dunvik::find_row(row.match), &row);
            continue;
        }
        ASSERT_NE(op, nullptr);
        EXPECT_STREQ(op->name, row.mnemonic);
        EXPECT_EQ(op->match, row.match);

        for (uint32_t pc : {0x80u, 0x1000u, 0x04001000u})
            for (testgen::corner c : testgen::CORNERS) {
                const uint32_t word = testgen::corner_word(row, pc, c);
                SCOPED_TRACE(std::string(testgen::corner_name(c)) + " at " + std::to_string(pc));
                // Every part at the bottom of its range can be the word of a
                // narrower row (sll's is nop's).
                if (c != testgen::corner::bottom) {
                    EXPECT_EQ(&dunvik::find_row(word), &row) << std::hex << word;
                }
                dunvik::line_buffer text;
                ASSERT_EQ(dunvik::dunvik_one(text, pc, word, nullptr, dunvik::syntax::source), 0);
                std::string messages;
                EXPECT_EQ(assemble_one(text.text, pc, messages), word) << text.text << "\n" << messages;
                EXPECT_EQ(messages, "");
                // And as the tests write the row (any spelling of each part).
                const std::vector<int64_t> values = corner_values(row, pc, c);
                const testgen::line l = maker.make(row, pc, &values);
                ASSERT_TRUE(l.valid && l.word_known);
                ASSERT_EQ(l.word, word);
                messages.clear();
                EXPECT_EQ(assemble_one(l.text, pc, messages), word) << l.text << "\n" << messages;
                EXPECT_EQ(messages, "");
            }
        ++assembled;
    }
    EXPECT_GT(assembled, 100);
}

// One step beyond either end of any part's range, with the other parts in
// range, the line is refused with a message.
TEST(InstructionTable, EveryPartBeyondItsRangeIsRefused) {
    std::minstd_rand rng(11);
    testgen::chooser choose = testgen::engine_chooser(rng);
    testgen::text_rules rules;
    rules.every_base = true;
    testgen::line_maker maker(choose, rules);
    for (const op_row& row : op_rows()) {
        if (!row.assembles()) continue;
        SCOPED_TRACE(row.mnemonic);
        for (uint32_t pc : {0x80u, 0x04001000u}) {
            size_t i = 0;
            testgen::for_each_part(row, [&](const operand_part& p) {
                const testgen::value_range r = testgen::range_of(p, pc);
                for (int64_t beyond : {r.lo - 1, r.hi + 1}) {
                    std::vector<int64_t> values = corner_values(row, pc, testgen::corner::top);
                    values[i] = beyond;
                    const testgen::line l = maker.make(row, pc, &values);
                    EXPECT_FALSE(l.valid);
                    std::string messages;
                    std::vector<uint8_t> image;
                    EXPECT_LT(kovel::kovel_file(pc, l.text + "\n", "row.s", image, nullptr, nullptr, messages), 0)
                        << l.text << " at " << pc;
                    EXPECT_NE(messages.find("Error assembling"), std::string::npos) << l.text << "\n" << messages;
                }
                ++i;
            });
        }
    }
}

TEST(InstructionTable, UnrecognisedRowsCloseEachGroup) {
    // Every primary opcode without a row of its own falls to the catch-all.
    const op_row& last = op_rows().back();
    EXPECT_TRUE(testgen::lists_whole_word(last));
    EXPECT_EQ(&dunvik::find_row(MKOP(17)), &last);
    EXPECT_STREQ(dunvik::find_row(MKOP(OP_COP2) | MKRS(1)).mnemonic, "// ? (COP2)");
    EXPECT_STREQ(dunvik::find_row(MKOP(OP_COP2) | MKRS(C2_VECTOR) | MKFUNCT(63)).mnemonic, "// ? (VECTOR OP)");
}

TEST(RegisterTable, NamesReadBothWays) {
    for (const reg_name& r : SCALAR_REGS) {
        EXPECT_EQ(kovel::get_reg(r.name), r.num) << r.name;
        if (r.listed) {
            EXPECT_STREQ(SCALAR_NAMES[r.num], r.name);
        }
    }
    for (unsigned n = 0; n < REG_COUNT; ++n) {
        EXPECT_EQ(kovel::get_reg(SCALAR_NAMES[n]), int(n));
        EXPECT_EQ(kovel::get_cop0_reg(COP0_NAMES[n]), int(n)) << COP0_NAMES[n];
        EXPECT_EQ(kovel::get_vec(VECTOR_NAMES[n]), int32_t(n)) << VECTOR_NAMES[n];
    }
    EXPECT_STREQ(SCALAR_NAMES[0], "r0");
    EXPECT_STREQ(SCALAR_NAMES[30], "fp");
    EXPECT_STREQ(COP0_NAMES[15], "DPC_TMEM");
    EXPECT_STREQ(COP0_NAMES[16], "$16");
    EXPECT_STREQ(VECTOR_NAMES[31], "ve31");
    for (const reg_name& r : ACCUM_REGS) EXPECT_STREQ(accumulator_name(r.num), r.name);
    EXPECT_EQ(accumulator_name(3), nullptr);
}

}  // namespace
