// The instruction and register tables in both directions: every row's
// selector with canonical operands decodes to that row, and for every row
// the assembler knows, the disassembler's text of that word assembles back
// to the same word. Rows are walked from the table itself, so a new row is
// checked without touching this file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dunvik.h"
#include "kovel.h"
#include "kovel_operands.h"
#include "rsp_ops.h"
#include "rsp_regs.h"

namespace {

using namespace rsp;

// Operand fields of each form, chosen so that every operand is written out
// (no register 0 that could hide a swapped field) and lies in the range
// the assembler accepts.
uint32_t canonical_operands(form f) {
    switch (f) {
        case form::special_empty: return 0;
        case form::special_rd_rt_s: return MKRD(8) | MKRT(9) | MKSA(4);
        case form::special_rd_rt_rs:
        case form::special_rd_rs_rt: return MKRD(8) | MKRT(9) | MKRS(10);
        case form::special_rs: return MKRS(31);
        case form::special_rs_rd: return MKRS(25) | MKRD(2);
        case form::rs_branch: return MKRS(8) | MKIMM(3);
        case form::main_jump: return 0x40;
        case form::main_rs_rt_branch: return MKRS(8) | MKRT(9) | MKIMM(0xFFFF);
        case form::main_rt_rs_imm: return MKRT(8) | MKRS(9) | MKIMM(0xFFFF);
        case form::main_rt_rs_uimm: return MKRT(8) | MKRS(9) | MKIMM(0xABCD);
        case form::main_rt_uimm: return MKRT(8) | MKIMM(0x1234);
        case form::main_rt_imm_rs: return MKRT(31) | MKRS(29) | MKIMM(0xFFFC);
        case form::cop0_rt_c0rd: return MKRT(8) | MKRD(4);
        case form::cop2_rt_vrd_dest: return MKRT(8) | MKRD(1) | MKSA(2);
        case form::cop2_rt_flag: return MKRT(8) | MKRD(1);
        case form::cop2v_vl_s1_s2_el: return MKSA(1) | MKRD(2) | MKRT(3) | MKEL(5);
        case form::cop2v_vl_accum: return MKSA(1) | MKEL(EL_ACCUM_L);
        case form::cop2v_vl_8_s2_8: return MKSA(1) | MKRD(2) | MKRT(3) | MKEL(EL_SINGLE_LANE + 4);
        case form::cop2_loadstore: return MKRT(1) | MKDEL(8) | F_OFFSET.pack(0x7F) | MKRS(2);
        case form::unknown:
        case form::count: break;
    }
    return 0;
}

uint32_t assemble_one(const std::string& line, uint32_t pc, std::string& messages) {
    std::vector<uint8_t> image;
    int64_t n = kovel::kovel_file(pc, line + "\n", "row.s", image, nullptr, nullptr, messages);
    return n == 4 ? U32(image.data()) : 0xDEADBEEFu;
}

TEST(InstructionTable, EveryRowBothWays) {
    int assembled = 0;
    for (const op_row& row : op_rows()) {
        if (row.kind == form::unknown) continue;
        SCOPED_TRACE(row.mnemonic);
        const uint32_t operands = canonical_operands(row.kind);
        ASSERT_EQ(operands & ~operand_bits(row.kind), 0u) << "canonical operands outside the form's fields";
        const uint32_t word = row.match | operands;
        EXPECT_EQ(&dunvik::find_row(word), &row);

        const kovel::opdesc* op = kovel::find_mnemonic(row.mnemonic, std::strlen(row.mnemonic));
        if (!row.assembles()) {
            EXPECT_EQ(op, nullptr) << "the assembler knows a row marked for the disassembler alone";
            continue;
        }
        ASSERT_NE(op, nullptr);
        EXPECT_STREQ(op->name, row.mnemonic);
        EXPECT_EQ(op->match, row.match);

        for (uint32_t pc : {0x80u, 0x1000u}) {
            dunvik::line_buffer text;
            ASSERT_EQ(dunvik::dunvik_one(text, pc, word, nullptr, dunvik::syntax::source), 0);
            std::string messages;
            EXPECT_EQ(assemble_one(text.text, pc, messages), word) << text.text << "\n" << messages;
            EXPECT_EQ(messages, "");
        }
        ++assembled;
    }
    EXPECT_GT(assembled, 100);
}

TEST(InstructionTable, UnrecognisedRowsCloseEachGroup) {
    // Every primary opcode without a row of its own falls to the catch-all.
    const op_row& last = op_rows().back();
    EXPECT_EQ(last.kind, form::unknown);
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
