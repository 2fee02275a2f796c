// Readers of the scalar unit's operand parts: immediates, branch targets
// and jump targets.
#include "kovel_operands.h"
#include "kovel_parts.h"
#include "number.h"

namespace kovel {

void refuse_text(assembler& a, const char* message, std::string_view text) {
    ERROR(a, message, int(text.size()), text.data());
}

// A symbol, a number, or %hi/%lo of either. A half fits every 16-bit part:
// the low half of a signed part is read sign-extended, a high half unsigned.
int32_t immediate_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    const value_read v = within_limit(part, text) ? evaluate(a, text, rsp::value_rules_of(part.syntax)) : value_read{};
    if (!v.found) refuse_text(a, part.invalid, text);
    if (v.half == value_read::half_kind::low && part.min < 0) return int32_t(int16_t(uint16_t(v.value)));
    if (v.half != value_read::half_kind::none) return v.value;
    if (v.value < part.min || v.value > part.max) refuse_text(a, part.range, skip_space(text));
    return v.value;
}

// The offset in words from the delay slot to the target, which must be a
// word address.
int32_t branch_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    if (!within_limit(part, text)) refuse_text(a, part.invalid, text);
    if (a.trace) TRACE(a, "(%x)compute_branch( %.*s ) = ", unsigned(a.pc_curr), int(text.size()), text.data());
    const value_read v = evaluate(a, text, rsp::value_rules_of(part.syntax));
    if (!v.found) refuse_text(a, part.invalid, text);
    const std::string_view quoted = skip_space(text);
    if ((uint32_t(v.value) & 3u) != 0) refuse_text(a, part.unaligned, quoted);
    const int32_t difference = int32_t(uint32_t(v.value) - (a.pc_curr + 4u));
    if (a.trace) TRACE(a, "0x%08x ( before shift)\n", unsigned(difference));
    const int32_t offset = difference / 4;
    if (offset < part.min || offset > part.max) refuse_text(a, part.range, quoted);
    return offset;
}

// The target's word address: below 0x4000000 from anywhere, and from code at
// 0x4000000 and above also within its own 256 MiB region (the field holds
// the address bits 27-2).
int32_t jump_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    if (!within_limit(part, text)) refuse_text(a, part.invalid, text);
    if (a.trace) TRACE(a, "(%x)compute_tgt( %.*s ) = ", unsigned(a.pc_curr), int(text.size()), text.data());
    const value_read v = evaluate(a, text, rsp::value_rules_of(part.syntax));
    if (!v.found) refuse_text(a, part.invalid, text);
    const uint32_t target = uint32_t(v.value);
    if (!rsp::jump_reaches(a.pc_curr + 4u, target)) refuse_text(a, part.range, text);
    if (a.trace) TRACE(a, "0x%08x\n", unsigned(target));
    if ((target & 3u) != 0) refuse_text(a, part.unaligned, text);
    return int32_t(target >> 2);
}

}  // namespace kovel
