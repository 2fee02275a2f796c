// The encoder of every row, by the row's operand shape: the operand text is
// read part by part as the shape's plan says, the number of parts read is
// checked, and each part is checked in the shape's order and ORed into the
// row's match in its field. The compiler makes one encoder of each shape
// from the plan (the shapes are constants of the table), so that no row
// pays for reading the plan.
#include <utility>

#include "kovel_operands.h"
#include "kovel_parts.h"
#include "kovel_scanner.h"
#include "kovel_shapes.h"
#include "rsp_regs.h"

namespace kovel {

namespace {

using rsp::part_syntax;

// A number within the pattern, read by the part's rules.
bool pattern_number(assembler& a, operand_scanner& s, const rsp::value_rules& rules, int32_t& out) {
    if (!s.ok()) return false;
    const value_read v = evaluate(a, s.rest(), rules);
    if (!v.found) return s.fail();
    s.skip(v.end);
    out = v.value;
    return true;
}

// Part K of shape S, with what stands before it.
template <size_t S, size_t K>
[[gnu::always_inline]] inline bool scan_part(assembler& a, operand_scanner& s, part_input& in) {
    constexpr part_plan plan = SHAPES[S].plan[K];
    constexpr part_syntax syntax = plan.part->syntax;
    if constexpr (plan.lead == part_lead::comma) {
        if (!s.comma()) return false;
    } else if constexpr (plan.lead == part_lead::index_end) {
        if (!s.literal(']') || !s.literal(',') || !s.space().ok()) return false;
    } else if constexpr (plan.lead == part_lead::bracket) {
        if (!s.literal('[')) return false;
    } else if constexpr (plan.lead == part_lead::paren) {
        if (!s.literal('(')) return false;
    }
    if constexpr (syntax == part_syntax::flag)
        if (!s.literal(rsp::FLAG_PREFIX)) return false;
    if constexpr (rsp::token_max(syntax) == 0)
        return pattern_number(a, s, rsp::value_rules_of(syntax), in.number);
    else
        return s.token(in.text, plan.stop);
}

// How many parts of shape S the operand text holds, read in source order
// up to the first that is not there.
template <size_t S, size_t... K>
[[gnu::always_inline]] inline uint8_t scan_parts(assembler& a, operand_scanner& s, part_input* in,
                                                 std::index_sequence<K...>) {
    uint8_t has = 0;
    (void)((scan_part<S, K>(a, s, in[K]) && (++has, true)) && ...);
    return has;
}

// The field of part K of shape S.
template <size_t S, size_t K>
[[gnu::always_inline]] inline uint32_t field_of(assembler& a, const opdesc& row, const part_input& in) {
    constexpr const rsp::operand_part* p = SHAPES[S].plan[K].part;
    return p->f.pack(uint32_t(part_value(a, *p, in, row.unit_shift)) + p->bias);
}

// The parts' fields, checked in the shape's order.
template <size_t S, size_t... I>
[[gnu::always_inline]] inline uint32_t fields(assembler& a, const opdesc& row, const part_input* in,
                                              std::index_sequence<I...>) {
    uint32_t word = 0;
    ((word |= field_of<S, SHAPES[S].order[I]>(a, row, in[SHAPES[S].order[I]])), ...);
    return word;
}

template <size_t S>
uint32_t encode_shape(assembler& a, const opdesc& row, std::string_view operands) {
    constexpr uint8_t count = SHAPES[S].part_count, required = SHAPES[S].required;
    if constexpr (count == 0) {
        (void)a;
        (void)operands;
        return row.match;  // whatever follows the mnemonic is not read
    } else {
        constexpr auto parts = std::make_index_sequence<count>{};
        operand_scanner s(a.src, operands);
        part_input in[count];
        const uint8_t has = scan_parts<S>(a, s, in, parts);
        if (has < required) {
            if constexpr (required == 1) ERROR(a, "%s", SHAPES[S].missing);
            CHECK_MISSING(a, required, has);
        }
        for (uint8_t k = has; k < count; ++k) in[k].present = false;
        return row.match | fields<S>(a, row, in, parts);
    }
}

using shape_encoder = uint32_t (*)(assembler& a, const opdesc& row, std::string_view operands);

template <size_t... S>
constexpr std::array<shape_encoder, sizeof...(S)> encoders(std::index_sequence<S...>) {
    return {encode_shape<S>...};
}
constexpr std::array<shape_encoder, SHAPE_COUNT> SHAPE_ENCODERS = encoders(std::make_index_sequence<SHAPE_COUNT>{});

}  // namespace

uint32_t encode(assembler& a, const opdesc& row, std::string_view operands) {
    return SHAPE_ENCODERS[row.shape](a, row, operands);
}

}  // namespace kovel
