// The assembler's opcode table, derived from the instruction table: every
// row the assembler knows gets its match and its operand shape.
#include <array>
#include <iterator>

#include "kovel.h"
#include "kovel_keywords.h"
#include "kovel_pseudo.h"
#include "kovel_shapes.h"
#include "rsp_ops.h"

namespace kovel {

namespace {

// A row of the assembler's table: its match, its operand shape, and the
// unit of a vector load's or store's offset, which its sub-operation sets.
constexpr opdesc assembler_row(const rsp::op_row& r) {
    opdesc d;
    d.name = r.mnemonic;
    d.match = r.match;
    d.shape = shape_index(r);
    if (r.ops.has(rsp::operand_names::voffset_base)) d.unit_shift = uint8_t(rsp::ls_shift(rsp::F_RD.get(r.match)));
    return d;
}

// After the table's rows, the mnemonics that only the assembler reads:
// vsar, the other toolchains' name of vsaw (found with the table's
// mnemonics), then the pseudo-instructions' rows (found by their own
// lookup, find_pseudo).
constexpr std::array<opdesc, PSEUDO_FIRST + PSEUDO_COUNT> OPDESCS = [] {
    std::array<opdesc, PSEUDO_FIRST + PSEUDO_COUNT> t{};
    for (size_t i = 0; i < rsp::RSP_OP_COUNT; ++i)
        if (rsp::RSP_OPS[i].assembles()) t[i] = assembler_row(rsp::RSP_OPS[i]);
    t[rsp::RSP_OP_COUNT] = {"vsar", rsp::sel::vector(rsp::VF_VSAW).match, VSAR_SHAPE, 0};
    for (size_t i = 0; i < PSEUDO_COUNT; ++i) {
        t[PSEUDO_FIRST + i].name = PSEUDO_NAMES[i];
        t[PSEUDO_FIRST + i].shape = PSEUDO_SHAPE;
    }
    return t;
}();
static_assert([] {
    for (const rsp::op_row& r : rsp::op_rows())
        if (r.assembles() && shape_index(r) >= SHAPE_COUNT) return false;
    return true;
}());

// The rows the assembler knows, in table order, and their mnemonics.
constexpr size_t ASSEMBLED_COUNT = [] {
    size_t n = 0;
    for (const rsp::op_row& r : rsp::op_rows()) n += r.assembles();
    return n;
}();
struct assembled_rows {
    const char* name[ASSEMBLED_COUNT + ALIAS_COUNT];
    uint8_t row[ASSEMBLED_COUNT + ALIAS_COUNT];
};
constexpr assembled_rows ASSEMBLED = [] {
    assembled_rows a{};
    size_t n = 0;
    for (size_t i = 0; i < rsp::RSP_OP_COUNT + ALIAS_COUNT; ++i)
        if (i >= rsp::RSP_OP_COUNT || rsp::RSP_OPS[i].assembles()) {
            a.name[n] = OPDESCS[i].name;
            a.row[n++] = uint8_t(i);
        }
    return a;
}();
static_assert(rsp::RSP_OP_COUNT + ALIAS_COUNT <= 256);

constexpr packed_keywords<ASSEMBLED_COUNT + ALIAS_COUNT, 11> MNEMONICS(ASSEMBLED.name);
static_assert(MNEMONICS.max_len <= PACKED_MAX, "a mnemonic longer than eight characters");

constexpr packed_keywords<PSEUDO_MNEMONIC_COUNT, 6> PSEUDO_KEYWORDS(PSEUDO_MNEMONICS);

}  // namespace

static_assert(PSEUDO_FIRST + PSEUDO_COUNT <= LAID_DIRECTIVE);

uint8_t opdesc_index(const opdesc* row) { return uint8_t(row - OPDESCS.data()); }

const opdesc* opdesc_at(uint8_t index) { return &OPDESCS[index]; }

const opdesc* find_mnemonic(const char* str, size_t len) {
    const int k = MNEMONICS.find(str, len);
    return k < 0 ? nullptr : &OPDESCS[ASSEMBLED.row[k]];
}

const opdesc* find_pseudo(uint64_t key, size_t len) {
    const int k = PSEUDO_KEYWORDS.find_packed(key, len);
    return k < 0 ? nullptr : &OPDESCS[PSEUDO_FIRST + size_t(k)];
}

const opdesc* find_mnemonic_packed(uint64_t key, size_t len) {
    const int k = MNEMONICS.find_packed(key, len);
    return k < 0 ? nullptr : &OPDESCS[ASSEMBLED.row[k]];
}

}  // namespace kovel
