// Readers of the vector unit's operand parts: the vsaw selector and the
// offsets of vector loads and stores.
#include "kovel_operands.h"
#include "kovel_parts.h"
#include "rsp_regs.h"

namespace kovel {

// The element of vsaw: a number in the field's range, or the name of an
// accumulator slice ("ACCUM_H", "ACCUM_M", "ACCUM_L"; characters after the
// name are ignored).
int32_t accumulator_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    if (text.size() > rsp::token_max(part.syntax)) refuse_text(a, part.invalid, text);
    const value_read v = evaluate(a, text, rsp::value_rules_of(part.syntax));
    if (v.found) {
        if (v.value < part.min || v.value > part.max) refuse_text(a, part.range, text);
        return v.value;
    }
    for (const rsp::reg_name& r : rsp::ACCUM_REGS) {
        const std::string_view name = r.name;
        if (text.substr(0, name.size()) == name) return r.num;
    }
    refuse_text(a, part.invalid, text);
}

// A plain number of bytes (no symbol), a multiple of the row's unit and at
// most 63 units either way; the field holds it in units.
int32_t vector_offset_value(assembler& a, const rsp::operand_part& part, std::string_view text, unsigned unit_shift) {
    const value_read v = text.size() <= rsp::token_max(part.syntax)
                             ? evaluate(a, text, rsp::value_rules_of(part.syntax))
                             : value_read{};
    if (!v.found) refuse_text(a, part.invalid, text);
    const int32_t unit = int32_t(1) << unit_shift;
    if ((uint32_t(v.value) & uint32_t(unit - 1)) != 0) ERROR(a, part.unaligned, unit);
    const int32_t limit = part.max << unit_shift;
    if (v.value < -limit || v.value > limit)
        ERROR(a, part.range, int(text.size()), text.data(), unsigned(limit), unsigned(limit));
    return v.value >> unit_shift;
}


}  // namespace kovel
