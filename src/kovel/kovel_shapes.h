// The operand shapes of the instruction table: the rows' distinct lists of
// operand kinds with their check orders, and for each the plan by which
// the encoder reads the operand text, part by part. All of it is derived
// from the table when the assembler is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rsp_operands.h"
#include "rsp_ops.h"

namespace kovel {

// What stands before a part in the operand text.
enum class part_lead : uint8_t {
    none,       // the first part: the operand text's first character
    comma,      // " , " between operands (and between a load's offset and base)
    index_end,  // "] , " after an operand that ends with an index
    bracket,    // "[" before an index
    paren,      // "(" before a vector load's base
    comma_or_paren,  // " , " or "(" before a scalar load's base ("4, sp" or "4(sp)")
};

// One operand part as the encoder reads it: the part (field, range,
// messages) and how its text is cut out.
struct part_plan {
    const rsp::operand_part* part = nullptr;
    part_lead lead = part_lead::none;
    char stop = '\0';  // a token also ends here ('[' before an index, '(' and ')' around a base)
};

struct operand_shape {
    rsp::operand_list ops;
    rsp::check_order check;
    uint8_t part_count = 0;
    uint8_t required = 0;           // parts that must be there (jalr's link may be left out)
    const char* missing = nullptr;  // the message when the one required part is missing
    uint8_t order[rsp::MAX_PARTS] = {};  // the order the parts are checked in
    part_plan plan[rsp::MAX_PARTS] = {};
};

namespace shape_detail {

constexpr bool same(const rsp::op_row& r, const operand_shape& s) {
    if (r.ops.count != s.ops.count || r.order.count != s.check.count) return false;
    for (uint8_t i = 0; i < r.ops.count; ++i)
        if (r.ops.kind[i] != s.ops.kind[i]) return false;
    for (uint8_t i = 0; i < r.order.count; ++i)
        if (r.order.part[i] != s.check.part[i]) return false;
    return true;
}

// A row's operand text: its operands' parts in source order, what stands
// before each, where each token ends, which parts must be there, and the
// order the parts are checked in (the row's CHECK, else the source order).
constexpr operand_shape plan_of(const rsp::op_row& r) {
    using rsp::part_syntax;
    operand_shape d;
    d.ops = r.ops;
    d.check = r.order;
    const rsp::operand_part* parts[rsp::MAX_PARTS] = {};
    bool first_of_operand[rsp::MAX_PARTS] = {};
    uint8_t n = 0;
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
        else if (!first_of_operand[i] && before == part_syntax::uimm16 && s == part_syntax::base)
            p.lead = part_lead::comma_or_paren;
        else
            p.lead = part_lead::comma;
        if (i + 1 < n && parts[i + 1]->syntax == part_syntax::index)
            p.stop = '[';
        else if (s == part_syntax::vector_offset)
            p.stop = '(';
        else if (p.lead == part_lead::paren || p.lead == part_lead::comma_or_paren)
            p.stop = ')';
        if (s != part_syntax::link) ++d.required;
    }
    if (r.ops.count > 0) d.missing = rsp::kind_of(r.ops.kind[0]).missing;
    for (uint8_t i = 0; i < n; ++i) d.order[i] = r.order.count ? r.order.part[i] : i;
    return d;
}

constexpr size_t count_shapes() {
    operand_shape seen[rsp::RSP_OP_COUNT] = {};
    size_t n = 0;
    for (const rsp::op_row& r : rsp::op_rows()) {
        if (!r.assembles()) continue;
        bool known = false;
        for (size_t i = 0; i < n && !known; ++i) known = same(r, seen[i]);
        if (!known) seen[n++] = plan_of(r);
    }
    return n;
}

}  // namespace shape_detail

inline constexpr size_t SHAPE_COUNT = shape_detail::count_shapes();
// The encoder of vsar, a mnemonic of the other toolchains that only the
// assembler reads (vsaw's word), stands after the shapes' encoders.
inline constexpr uint8_t VSAR_SHAPE = uint8_t(SHAPE_COUNT);
// Its row stands after the instruction table's rows.
inline constexpr size_t ALIAS_COUNT = 1;

// The shapes, in the order their first rows stand in the table.
inline constexpr std::array<operand_shape, SHAPE_COUNT> SHAPES = [] {
    std::array<operand_shape, SHAPE_COUNT> t{};
    size_t n = 0;
    for (const rsp::op_row& r : rsp::op_rows()) {
        if (!r.assembles()) continue;
        bool known = false;
        for (size_t i = 0; i < n && !known; ++i) known = shape_detail::same(r, t[i]);
        if (!known) t[n++] = shape_detail::plan_of(r);
    }
    return t;
}();

// The shape of a row the assembler knows.
constexpr uint8_t shape_index(const rsp::op_row& r) {
    for (size_t i = 0; i < SHAPE_COUNT; ++i)
        if (shape_detail::same(r, SHAPES[i])) return uint8_t(i);
    return 0xFF;
}

// Every shape's check order names each of its parts once.
constexpr bool orders_are_whole() {
    for (const operand_shape& d : SHAPES)
        for (uint8_t k = 0; k < d.part_count; ++k) {
            int seen = 0;
            for (uint8_t i = 0; i < d.part_count; ++i) seen += d.order[i] == k;
            if (seen != 1) return false;
        }
    return true;
}
static_assert(orders_are_whole(), "a row's CHECK does not name each of its parts once");

}  // namespace kovel
