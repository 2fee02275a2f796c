// Readers of the vector unit's operand parts: the vsaw selector and the
// offsets of vector loads and stores.
#include "kovel_operands.h"
#include "kovel_parts.h"
#include "rsp_regs.h"

namespace kovel {

int32_t other_vector_register_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    size_t used = text.size();
    int32_t r = within_limit(part, text) ? get_vec(text, used) : -1;
    if (r < 0 || used < text.size()) {
        if (const named_value* name = register_name_of(a, text)) {
            r = name->regs.vector;
            used = text.size();
        }
    }
    if (r < part.min || r > part.max) refuse_text(a, part.invalid, text);
    if (used < text.size()) warn_ignored(a, text, used);
    return r;
}

// The element of vsaw: the name of an accumulator slice ("ACCUM_H",
// "ACCUM_M", "ACCUM_L"; text after the name is not read), or a value in the
// field's range.
int32_t accumulator_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    if (!value_within_limit(part, text)) refuse_text(a, part.invalid, text);
    for (const rsp::reg_name& r : rsp::ACCUM_REGS) {
        const std::string_view name = r.name;
        if (text.substr(0, name.size()) == name) {
            if (name.size() < text.size()) warn_ignored(a, text, name.size());
            return r.num;
        }
    }
    const value_read v = evaluate(a, text, rsp::value_rules_of(part.syntax));
    report_failure(a, v, text);
    if (!v.found) refuse_text(a, part.invalid, text);
    if (v.value < part.min || v.value > part.max) refuse_text(a, part.range, text);
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return int32_t(v.value);
}

// A number of bytes, a multiple of the row's unit and at most 63 units
// either way; the field holds it in units.
int32_t vector_offset_value(assembler& a, const rsp::operand_part& part, std::string_view text, unsigned unit_shift) {
    const value_read v =
        value_within_limit(part, text) ? evaluate(a, text, rsp::value_rules_of(part.syntax)) : value_read{};
    report_failure(a, v, text);
    if (!v.found) refuse_text(a, part.invalid, text);
    const int32_t unit = int32_t(1) << unit_shift;
    const int32_t limit = part.max << unit_shift;
    if (v.value < -int64_t(limit) || v.value > limit) {
        if ((uint64_t(v.value) & uint64_t(unit - 1)) != 0) ERROR(a, part.unaligned, unit);
        ERROR(a, part.range, int(text.size()), text.data(), unsigned(limit), unsigned(limit));
    }
    const int32_t offset = int32_t(v.value);
    if ((uint32_t(offset) & uint32_t(unit - 1)) != 0) ERROR(a, part.unaligned, unit);
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return offset >> unit_shift;
}

}  // namespace kovel
