// The encoder of every row: the operand text is read part by part as the
// row's plan says, the number of parts read is checked, and each part is
// checked in the row's order and ORed into the row's match in its field.
#include "kovel_operands.h"
#include "kovel_parts.h"
#include "kovel_scanner.h"
#include "rsp_regs.h"

namespace kovel {

namespace {

// What stands before a part.
bool lead(operand_scanner& s, part_lead l) {
    switch (l) {
        case part_lead::none: return true;
        case part_lead::comma: return s.comma();
        case part_lead::index_end: return s.literal(']') && s.literal(',') && s.space().ok();
        case part_lead::bracket: return s.literal('[');
        case part_lead::paren: return s.literal('(');
    }
    return false;
}

// A number within the pattern, read by the part's rules.
bool pattern_number(assembler& a, operand_scanner& s, const rsp::operand_part& p, int32_t& out) {
    if (!s.ok()) return false;
    const value_read v = evaluate(a, s.rest(), rsp::value_rules_of(p.syntax));
    if (!v.found) return s.fail();
    s.skip(v.end);
    out = v.value;
    return true;
}

// One part, with what stands before it.
bool scan_part(assembler& a, operand_scanner& s, const part_plan& plan, part_input& in) {
    if (!lead(s, plan.lead)) return false;
    const rsp::operand_part& p = *plan.part;
    switch (p.syntax) {
        case rsp::part_syntax::flag:
            if (!s.literal(rsp::FLAG_PREFIX)) return false;
            [[fallthrough]];
        case rsp::part_syntax::shift:
        case rsp::part_syntax::index: return pattern_number(a, s, p, in.number);
        default: return s.token(in.text, plan.stop);
    }
}

}  // namespace

int32_t part_value(assembler& a, const rsp::operand_part& part, const part_input& in, unsigned unit_shift) {
    using rsp::part_syntax;
    switch (part.syntax) {
        case part_syntax::scalar_reg:
        case part_syntax::base: return scalar_register_value(a, part, in.text);
        case part_syntax::cop0_reg: return cop0_register_value(a, part, in.text);
        case part_syntax::link: return link_value(a, part, in);
        case part_syntax::simm16:
        case part_syntax::uimm16: return immediate_value(a, part, in.text);
        case part_syntax::branch: return branch_value(a, part, in.text);
        case part_syntax::jump: return jump_value(a, part, in.text);
        case part_syntax::vector_reg: return vector_register_value(a, part, in.text);
        case part_syntax::accumulator: return accumulator_value(a, part, in.text);
        case part_syntax::vector_offset: return vector_offset_value(a, part, in.text, unit_shift);
        case part_syntax::shift:
        case part_syntax::index:
        case part_syntax::flag: return number_value(a, part, in.number);
    }
    return 0;
}

uint32_t encode(assembler& a, const opdesc& row, std::string_view operands) {
    if (row.part_count == 0) return row.match;  // whatever follows the mnemonic is not read
    operand_scanner s(a.src, operands);
    part_input in[rsp::MAX_PARTS];
    uint8_t has = 0;
    while (has < row.part_count && scan_part(a, s, row.plan[has], in[has])) ++has;
    if (has < row.required) {
        if (row.required == 1) ERROR(a, "%s", row.missing);
        CHECK_MISSING(a, row.required, has);
    }
    for (uint8_t k = has; k < row.part_count; ++k) in[k].present = false;
    uint32_t word = row.match;
    for (uint8_t i = 0; i < row.part_count; ++i) {
        const uint8_t k = row.order[i];
        const rsp::operand_part& p = *row.plan[k].part;
        word |= p.f.pack(uint32_t(part_value(a, p, in[k], row.unit_shift)) + p.bias);
    }
    return word;
}

}  // namespace kovel
