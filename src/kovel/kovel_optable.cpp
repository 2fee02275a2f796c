// The assembler's opcode table, derived from the instruction table: every
// row the assembler knows gets its match and the plan by which the encoder
// reads its operands.
#include <array>
#include <iterator>

#include "kovel.h"
#include "kovel_keywords.h"
#include "rsp_ops.h"

namespace kovel {

namespace {

using rsp::part_syntax;

// How a row's operand text is read: its operands' parts in source order,
// what stands before each, where each token ends, which parts must be
// there, and the order the parts are checked in (the row's CHECK, else the
// source order).
constexpr opdesc describe(const rsp::op_row& r) {
    opdesc d;
    d.name = r.mnemonic;
    d.match = r.match;
    const rsp::operand_part* parts[rsp::MAX_PARTS] = {};
    uint8_t n = 0, first_of_operand[rsp::MAX_PARTS] = {};
    for (uint8_t i = 0; i < r.ops.count; ++i) {
        const rsp::operand_kind& k = rsp::kind_of(r.ops.kind[i]);
        for (uint8_t j = 0; j < k.part_count; ++j) {
            first_of_operand[n] = j == 0;
            parts[n++] = &k.part[j];
        }
    }
    d.part_count = n;
    for (uint8_t i = 0; i < n; ++i) {
        part_plan& p = d.plan[i];
        p.part = parts[i];
        const part_syntax s = parts[i]->syntax;
        const part_syntax before = i > 0 ? parts[i - 1]->syntax : s;
        if (i == 0)
            p.lead = part_lead::none;
        else if (s == part_syntax::index)
            p.lead = part_lead::bracket;
        else if (!first_of_operand[i] && before == part_syntax::vector_offset)
            p.lead = part_lead::paren;
        else if (first_of_operand[i] && before == part_syntax::index)
            p.lead = part_lead::index_end;
        else
            p.lead = part_lead::comma;
        if (i + 1 < n && parts[i + 1]->syntax == part_syntax::index)
            p.stop = '[';
        else if (s == part_syntax::vector_offset)
            p.stop = '(';
        else if (p.lead == part_lead::paren)
            p.stop = ')';
        if (s != part_syntax::link) ++d.required;
        if (s == part_syntax::vector_offset) d.unit_shift = uint8_t(rsp::ls_shift(rsp::F_RD.get(r.match)));
    }
    if (r.ops.count > 0) d.missing = rsp::kind_of(r.ops.kind[0]).missing;
    for (uint8_t i = 0; i < n; ++i) d.order[i] = r.order.count ? r.order.part[i] : i;
    return d;
}

// Every row's check order names each of its parts once.
constexpr bool orders_are_whole(const opdesc& d) {
    for (uint8_t k = 0; k < d.part_count; ++k) {
        int seen = 0;
        for (uint8_t i = 0; i < d.part_count; ++i) seen += d.order[i] == k;
        if (seen != 1) return false;
    }
    return true;
}

constexpr std::array<opdesc, rsp::RSP_OP_COUNT> OPDESCS = [] {
    std::array<opdesc, rsp::RSP_OP_COUNT> t{};
    for (size_t i = 0; i < rsp::RSP_OP_COUNT; ++i)
        if (rsp::RSP_OPS[i].assembles()) t[i] = describe(rsp::RSP_OPS[i]);
    return t;
}();
static_assert([] {
    for (const opdesc& d : OPDESCS)
        if (!orders_are_whole(d)) return false;
    return true;
}(), "a row's CHECK does not name each of its parts once");

// The rows the assembler knows, in table order, and their mnemonics.
constexpr size_t ASSEMBLED_COUNT = [] {
    size_t n = 0;
    for (const rsp::op_row& r : rsp::op_rows()) n += r.assembles();
    return n;
}();
struct assembled_rows {
    const char* name[ASSEMBLED_COUNT];
    uint8_t row[ASSEMBLED_COUNT];
};
constexpr assembled_rows ASSEMBLED = [] {
    assembled_rows a{};
    size_t n = 0;
    for (size_t i = 0; i < rsp::RSP_OP_COUNT; ++i)
        if (rsp::RSP_OPS[i].assembles()) {
            a.name[n] = rsp::RSP_OPS[i].mnemonic;
            a.row[n++] = uint8_t(i);
        }
    return a;
}();
static_assert(rsp::RSP_OP_COUNT <= 256);

constexpr packed_keywords<ASSEMBLED_COUNT, 11> MNEMONICS(ASSEMBLED.name);
static_assert(MNEMONICS.max_len <= PACKED_MAX, "a mnemonic longer than eight characters");

}  // namespace

static_assert(rsp::RSP_OP_COUNT < LAID_DIRECTIVE);

uint8_t opdesc_index(const opdesc* row) { return uint8_t(row - OPDESCS.data()); }

const opdesc* opdesc_at(uint8_t index) { return &OPDESCS[index]; }

const opdesc* find_mnemonic(const char* str, size_t len) {
    const int k = MNEMONICS.find(str, len);
    return k < 0 ? nullptr : &OPDESCS[ASSEMBLED.row[k]];
}

const opdesc* find_mnemonic_packed(uint64_t key, size_t len) {
    const int k = MNEMONICS.find_packed(key, len);
    return k < 0 ? nullptr : &OPDESCS[ASSEMBLED.row[k]];
}

}  // namespace kovel
