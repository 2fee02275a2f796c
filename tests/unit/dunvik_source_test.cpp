// Which words a listing that reassembles writes as instructions: exactly
// those whose line in the assembler's syntax gives the word back. Each case
// is decided by writes_back and then checked against the assembler itself,
// so that the decision is neither too strict nor too lax at the edges of
// the operand ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunvik.h"
#include "kovel.h"

namespace {

using namespace rsp;

// The element goes in as the raw field value, so a case can build a word that no source line
// yields, such as vrcp with element 7.
constexpr uint32_t vector_op(uint32_t fn, uint32_t vd, uint32_t s1, uint32_t s2, uint32_t el) {
    return F_OP.pack(OP_COP2) | F_VOP.pack(1) | F_FUNCT.pack(fn) | F_VD.pack(vd) | F_VS1.pack(s1) |
           F_VS2.pack(s2) | F_EL.pack(el);
}
// `off` is the raw 7-bit signed field, not a byte offset: 0x3F is 63, 0x41 is -63 and 0x40 is -64.
// For lqv the field counts units of 16 bytes, so 0x41 stands for -0x3f0.
constexpr uint32_t vector_ls(uint32_t op, uint32_t sub, uint32_t vt, uint32_t el, uint32_t off, uint32_t base) {
    return F_OP.pack(op) | F_RD.pack(sub) | F_RT.pack(vt) | F_DEL.pack(el) | F_OFFSET.pack(off) | F_RS.pack(base);
}

// The word that the line assembles to at `pc`, when it assembles to one.
bool assembles_to(uint32_t pc, const std::string& line, uint32_t& word) {
    std::vector<uint8_t> image;
    std::string msgs;
    // The origin has to be the word's own address, because a branch is encoded relative to it.
    const int64_t n = kovel::kovel_file(pc, line + "\n", "line.s", image, nullptr, nullptr, msgs);
    // A warning can still leave a word in the image, so any message counts as failure. `word` is
    // then left untouched.
    if (n != 4 || !msgs.empty()) return false;
    word = U32(image.data());
    return true;
}

TEST(DunvikSource, WritesBackExactlyTheWordsThatComeBack) {
    struct source_case {
        uint32_t word;
        bool writes_back;
        const char* why;
        // The farthest backward branch needs a higher address than the default: field 0x8000 is
        // -0x20000 bytes from the delay slot, so from 0x20000 it reaches 4, while from 0x80 it
        // would fall below zero.
        uint32_t pc = 0x80;
    };
    // Many rows sit on either side of an edge, so a limit moved by one fails: vrcp takes element 8
    // but not 7, lqv offset field 0x41 but not 0x40.
    const source_case cases[] = {
        {F_OP.pack(OP_ADDIU) | F_RT.pack(8) | F_RS.pack(9) | F_IMM.pack(0xFFFF), true, "addiu, negative immediate"},
        {F_OP.pack(OP_LW) | F_RT.pack(31) | F_RS.pack(29) | F_IMM.pack(0x8000), true, "lw, lowest offset"},
        {F_OP.pack(OP_SPECIAL) | F_FUNCT.pack(FN_SLL) | F_RD.pack(1) | F_RS.pack(3), false, "sll with rs set"},
        {F_OP.pack(OP_SPECIAL) | F_FUNCT.pack(FN_JALR) | F_RS.pack(25) | F_RD.pack(31), true, "jalr, rd ra"},
        {F_OP.pack(OP_BEQ) | F_IMM.pack(0x8000), true, "branch, farthest back", 0x00020000},
        {F_OP.pack(OP_J) | F_TARGET.pack(0x3FFFFFF), true, "jump in the delay slot's region", 0x04001000},
        {vector_op(VF_VMULF, 1, 2, 3, 15), true, "vector operation, last element"},
        {vector_op(VF_VSAW, 4, 0, 0, 9), true, "vsaw ACCUM_M"},
        {vector_op(VF_VSAW, 4, 0, 0, 3), true, "vsaw by number"},
        {vector_op(VF_VSAW, 4, 5, 0, 3), false, "vsaw with s1 set, which it does not read"},
        {vector_op(VF_VRCP, 1, 1, 2, 8), true, "single lane, first lane the assembler writes"},
        {vector_op(VF_VRCP, 1, 7, 2, 15), true, "single lane, last lane"},
        {vector_op(VF_VRCP, 1, 1, 2, 7), false, "single lane, an element below 8"},
        {vector_op(VF_VRCP, 1, 9, 2, 8), false, "single lane, high bits of s1"},
        {vector_op(VF_VNOP, 0, 0, 0, 0), false, "vnop: no syntax"},
        {vector_ls(OP_LWC2, LS_QV, 1, 0, 0x41, 29), true, "lqv, lowest offset the assembler writes"},
        {vector_ls(OP_LWC2, LS_QV, 1, 0, 0x40, 29), false, "lqv, offset field -64"},
        {vector_ls(OP_SWC2, LS_BV, 1, 15, 0x3F, 29), true, "sbv, highest offset, last element"},
        {F_OP.pack(OP_COP2) | F_RS.pack(C2_MFC2) | F_RT.pack(1) | F_RD.pack(3) | F_SA.pack(31), true, "mfc2, element 31"},
        {F_OP.pack(OP_COP2) | F_RS.pack(C2_CFC2) | F_RT.pack(2) | F_RD.pack(1) | F_SA.pack(1), false, "cfc2 with sa set"},
        {0xFC000000u, false, "unrecognised word"},
    };
    for (const source_case& c : cases) {
        SCOPED_TRACE(c.why);
        // Even an unrecognised word gets a row here, so `writes_back` has to refuse it.
        const dunvik::decode_row& row = dunvik::find_row(c.word);
        EXPECT_EQ(dunvik::writes_back(row, c.pc, c.word, nullptr), c.writes_back);
        dunvik::line_buffer line;
        // The line is written for refused words too, which shows whether a refusal was needed.
        dunvik::dunvik_one(line, c.pc, c.word, nullptr, dunvik::syntax::source);
        uint32_t again = 0;
        // A line that assembles to a different word counts as not coming back, just like one that
        // fails to assemble.
        const bool comes_back = assembles_to(c.pc, line.text, again) && again == c.word;
        EXPECT_EQ(comes_back, c.writes_back) << "`" << line.text << "'";
    }
}

}  // namespace
