// Readers of the scalar unit's operand parts: registers written other than
// by their commonest spellings, immediates, branch targets and jump targets.
#include <algorithm>

#include "kovel_operands.h"
#include "kovel_parts.h"
#include "number.h"

namespace kovel {

void refuse_text(assembler& a, const char* message, std::string_view text) {
    ERROR(a, message, int(text.size()), text.data());
}

int32_t other_register_value(assembler& a, const rsp::operand_part& part, std::string_view text, bool cop0) {
    size_t used = text.size();
    int r = !within_limit(part, text) ? -1 : cop0 ? get_cop0_reg(text, used) : get_other_reg(text, used);
    if (r < 0 || used < text.size()) {
        if (const named_value* name = register_name_of(a, text)) {
            r = cop0 ? name->regs.cop0 : name->regs.scalar;
            used = text.size();
        }
    }
    if (r < 0) refuse_text(a, part.invalid, text);
    if (used < text.size()) warn_ignored(a, text, used);
    return r;
}

namespace {
// With a memory size (-m), a target outside the memory from the start
// address (or outside the image, where that is larger) gets a warning.
[[gnu::cold, gnu::noinline]] void check_target(assembler& a, uint32_t target) {
    const uint64_t size = std::max(a.memory_size, a.passes.laid_total);
    const uint64_t offset = uint32_t(target - a.pc_base);
    if (offset < size) return;
    WARNING(a, "Target 0x%08x is outside the memory (0x%08x up to 0x%08llx)", unsigned(target),
            unsigned(a.pc_base), static_cast<unsigned long long>(a.pc_base + size));
}

// The value of a part whose text is no value, or an expression error.
const value_read& checked(assembler& a, const rsp::operand_part& part, std::string_view text, const value_read& v) {
    report_failure(a, v, text);
    if (!v.found) refuse_text(a, part.invalid, text);
    return v;
}
// A 32-bit address from an expression's result (signed or unsigned), or
// none.
bool address_of(const value_read& v, uint32_t& address) {
    if (v.computed && (v.value < INT32_MIN || v.value > int64_t(UINT32_MAX))) return false;
    address = uint32_t(uint64_t(v.value));
    return true;
}
// A half fits every 16-bit part: the low half of a signed part is read
// sign-extended, a high half unsigned; every other value must fit the part.
[[gnu::always_inline]] inline int32_t checked_immediate(assembler& a, const rsp::operand_part& part,
                                                        std::string_view text, const value_read& v) {
    checked(a, part, text, v);
    if (v.half == value_read::half_kind::none && (v.value < part.min || v.value > part.max))
        refuse_text(a, part.range, skip_space(text));
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return int32_t(v.value);
}
}  // namespace

int32_t immediate_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    return checked_immediate(a, part, text,
                           value_within_limit(part, text) ? evaluate(a, text, rsp::value_rules_of(part.syntax))
                                                          : value_read{});
}

int32_t signed_offset_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    rsp::operand_part signed_part = part;
    signed_part.min = INT16_MIN;
    signed_part.max = INT16_MAX;
    return checked_immediate(a, signed_part, text,
                             value_within_limit(part, text)
                                 ? evaluate(a, text, rsp::value_rules_of(rsp::part_syntax::simm16))
                                 : value_read{});
}

// The offset in words from the delay slot to the target, which must be a
// word address.
int32_t branch_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    if (!value_within_limit(part, text)) refuse_text(a, part.invalid, text);
    const value_read v = evaluate(a, text, rsp::value_rules_of(part.syntax));
    if (a.trace) TRACE(a, "(%x)compute_branch( %.*s ) = ", unsigned(a.pc_curr), int(text.size()), text.data());
    checked(a, part, text, v);
    const std::string_view quoted = skip_space(text);
    uint32_t target;
    if (!address_of(v, target)) refuse_text(a, part.range, quoted);
    if ((target & 3u) != 0) refuse_text(a, part.unaligned, quoted);
    if (a.memory_size != 0) [[unlikely]]
        check_target(a, target);
    const int32_t difference = int32_t(target - (a.pc_curr + 4u));
    if (a.trace) TRACE(a, "0x%08x ( before shift)\n", unsigned(difference));
    const int32_t offset = difference / 4;
    if (offset < part.min || offset > part.max) refuse_text(a, part.range, quoted);
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return offset;
}

// The target's word address: below 0x4000000 from anywhere, and from code at
// 0x4000000 and above also within its own 256 MiB region (the field holds
// the address bits 27-2).
int32_t jump_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    if (!value_within_limit(part, text)) refuse_text(a, part.invalid, text);
    const value_read v = evaluate(a, text, rsp::value_rules_of(part.syntax));
    if (a.trace) TRACE(a, "(%x)compute_tgt( %.*s ) = ", unsigned(a.pc_curr), int(text.size()), text.data());
    checked(a, part, text, v);
    uint32_t target;
    if (!address_of(v, target) || !rsp::jump_reaches(a.pc_curr + 4u, target)) refuse_text(a, part.range, text);
    if (a.trace) TRACE(a, "0x%08x\n", unsigned(target));
    if ((target & 3u) != 0) refuse_text(a, part.unaligned, text);
    if (a.memory_size != 0) [[unlikely]]
        check_target(a, target);
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return int32_t(target >> 2);
}

}  // namespace kovel
