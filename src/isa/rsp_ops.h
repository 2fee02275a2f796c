// The instruction table: every row of rsp_ops.def as a constant: its
// mnemonic, its operands as operand kinds, the bits that select it, and
// which program knows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "rsp_operands.h"
#include "rsp_word.h"

namespace rsp {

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
#define RSP_OP(mnemonic, ops, selector, by, ...) \
    {mnemonic, ops, sel::selector.match, sel::selector.mask, known::by __VA_OPT__(, ) __VA_ARGS__},
#include "rsp_ops.def"
#undef RSP_OP
};
#undef OPS
#undef CHECK
}  // namespace table
using table::RSP_OPS;
inline constexpr size_t RSP_OP_COUNT = sizeof RSP_OPS / sizeof RSP_OPS[0];

constexpr std::span<const op_row> op_rows() { return {RSP_OPS, RSP_OP_COUNT}; }

// No operand fills a bit that selects its row, and the rows of
// unrecognised words (which show the whole word) have no operands.
constexpr bool operands_clear_of_selectors() {
    for (const op_row& r : op_rows())
        if ((r.ops.bits() & r.mask) != 0 || (r.unrecognised() && r.ops.count != 0)) return false;
    return true;
}
static_assert(operands_clear_of_selectors(), "a row's operand kinds fill bits of its selector");

}  // namespace rsp
