// The instruction table: every row of rsp_ops.def as a constant, with the
// operand forms that the assembler's encoders follow, and the bits each
// form reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "rsp_operands.h"
#include "rsp_word.h"

namespace rsp {

// How a row's operands are written, named after the fields they fill in
// source order.
enum class form : uint8_t {
    special_empty,      // no operands: nop, break (and vnop, function 18)
    special_rd_rt_s,    // sll, srl, sra: rd, rt, sa
    special_rd_rt_rs,   // sllv, srlv, srav: rd, rt, rs
    special_rs,         // jr: rs
    special_rs_rd,      // jalr: rs (rd 31) or rs, rd
    special_rd_rs_rt,   // add ... sltu: rd, rs, rt
    rs_branch,          // bltz ... bgezal, blez, bgtz: rs, label
    main_jump,          // j, jal: target
    main_rs_rt_branch,  // beq, bne: rs, rt, label
    main_rt_rs_imm,     // addi, addiu, slti, sltiu: rt, rs, signed immediate
    main_rt_rs_uimm,    // andi, ori, xori: rt, rs, unsigned immediate
    main_rt_uimm,       // lui: rt, unsigned immediate
    main_rt_imm_rs,     // scalar loads and stores: rt, offset, base
    cop0_rt_c0rd,       // mfc0, mtc0: rt, COP0 register
    cop2_rt_vrd_dest,   // mfc2, mtc2: rt, vector register[element]
    cop2_rt_flag,       // cfc2, ctc2: rt, FLAGn
    cop2v_vl_s1_s2_el,  // vector operations: dest, s1, s2[el]
    cop2v_vl_accum,     // vsaw: dest, accumulator slice
    cop2v_vl_8_s2_8,    // single-lane operations: dest[lane], s2[lane]
    cop2_loadstore,     // vector loads and stores: vt[element], offset(base)
    unknown,            // an unrecognised word: the whole word is shown
    count
};

// The operand fields that a form reads (and, for the assembler, fills).
constexpr uint32_t operand_bits(form f) {
    switch (f) {
        case form::special_empty: return 0;
        case form::special_rd_rt_s: return F_RD.bits() | F_RT.bits() | F_SA.bits();
        case form::special_rd_rt_rs:
        case form::special_rd_rs_rt: return F_RD.bits() | F_RT.bits() | F_RS.bits();
        case form::special_rs: return F_RS.bits();
        case form::special_rs_rd: return F_RS.bits() | F_RD.bits();
        case form::rs_branch: return F_RS.bits() | F_IMM.bits();
        case form::main_jump: return F_TARGET.bits();
        case form::main_rs_rt_branch:
        case form::main_rt_rs_imm:
        case form::main_rt_rs_uimm:
        case form::main_rt_imm_rs: return F_RS.bits() | F_RT.bits() | F_IMM.bits();
        case form::main_rt_uimm: return F_RT.bits() | F_IMM.bits();
        case form::cop0_rt_c0rd:
        case form::cop2_rt_flag: return F_RT.bits() | F_RD.bits();
        case form::cop2_rt_vrd_dest: return F_RT.bits() | F_RD.bits() | F_SA.bits();
        case form::cop2v_vl_s1_s2_el: return F_VD.bits() | F_VS1.bits() | F_VS2.bits() | F_EL.bits();
        case form::cop2v_vl_accum: return F_VD.bits() | F_EL.bits();
        case form::cop2v_vl_8_s2_8: return F_VD.bits() | F_VS1_LANE.bits() | F_VS2.bits() | F_EL.bits();
        case form::cop2_loadstore: return F_RT.bits() | F_DEL.bits() | F_OFFSET.bits() | F_RS.bits();
        case form::unknown:
        case form::count: break;
    }
    return 0xFFFFFFFFu;
}

// The bits that pick a row out of a word (`mask`) and their values (`match`).
struct selector {
    uint32_t match;
    uint32_t mask;
};

namespace sel {
constexpr selector whole_word(uint32_t w) { return {w, 0xFFFFFFFFu}; }
constexpr selector any_word() { return {0, 0}; }
constexpr selector primary(uint32_t op) { return {MKOP(op), F_OP.bits()}; }
constexpr selector special(uint32_t fn) { return {MKOP(OP_SPECIAL) | MKFUNCT(fn), F_OP.bits() | F_FUNCT.bits()}; }
constexpr selector regimm(uint32_t rt) { return {MKOP(OP_REGIMM) | MKRT(rt), F_OP.bits() | F_RT.bits()}; }
constexpr selector cop_move(uint32_t op, uint32_t rs) { return {MKOP(op) | MKRS(rs), F_OP.bits() | F_RS.bits()}; }
constexpr selector cop2_moves() { return {MKOP(OP_COP2), F_OP.bits() | F_VOP.bits()}; }
constexpr selector vector_ops() { return {MKOP(OP_COP2) | F_VOP.pack(1), F_OP.bits() | F_VOP.bits()}; }
constexpr selector vector(uint32_t fn) {
    return {MKOP(OP_COP2) | F_VOP.pack(1) | MKFUNCT(fn), F_OP.bits() | F_VOP.bits() | F_FUNCT.bits()};
}
constexpr selector vector_ls(uint32_t op, uint32_t subop) {
    return {MKOP(op) | MKRD(subop), F_OP.bits() | F_RD.bits()};
}
}  // namespace sel

// Which program knows a row: both, the disassembler only (vnop, function
// 18), or neither (the unrecognised-word rows that close the table: the
// listing shows their comment and the whole word).
enum class known : uint8_t { both, disassembler, neither };

struct op_row {
    const char* mnemonic;  // for unrecognised rows: the comment before the word
    form kind;
    operand_list ops;  // the operands in source order
    uint32_t match;
    uint32_t mask;
    known by;
    check_order order{};  // the order in which the operands' parts are checked; none: source order

    constexpr bool assembles() const { return by == known::both; }
    // A row of unrecognised words: their text shows the whole word.
    constexpr bool unrecognised() const { return by == known::neither; }
    // Every bit the row's text depends on: its selector and its operands.
    constexpr uint32_t read_mask() const { return mask | (unrecognised() ? 0xFFFFFFFFu : ops.bits()); }
    constexpr bool selects(uint32_t word) const { return (word & mask) == match; }
};

namespace table {
using namespace operand_names;
#define OPS(...) operand_list(__VA_ARGS__)
#define CHECK(...) check_order(__VA_ARGS__)
inline constexpr op_row RSP_OPS[] = {
#define RSP_OP(mnemonic, kind, ops, selector, by, ...) \
    {mnemonic, form::kind, ops, sel::selector.match, sel::selector.mask, known::by __VA_OPT__(, ) __VA_ARGS__},
#include "rsp_ops.def"
#undef RSP_OP
};
#undef OPS
#undef CHECK
}  // namespace table
using table::RSP_OPS;
inline constexpr size_t RSP_OP_COUNT = sizeof RSP_OPS / sizeof RSP_OPS[0];

constexpr std::span<const op_row> op_rows() { return {RSP_OPS, RSP_OP_COUNT}; }

// The operand kinds of every row fill exactly the fields its form reads.
constexpr bool kinds_match_forms() {
    for (const op_row& r : op_rows())
        if ((r.kind == form::unknown) != r.unrecognised() ||
            (r.kind != form::unknown && r.ops.bits() != operand_bits(r.kind)))
            return false;
    return true;
}
static_assert(kinds_match_forms(), "a row's operand kinds fill other fields than its form");

}  // namespace rsp
