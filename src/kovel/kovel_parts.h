// The readers of the operand parts, one per part syntax: each turns a part's
// text into the value its field holds (plus the part's bias), or stops the
// run with the part's message. Registers and the numbers a pattern reads,
// which nearly every line has, are read here, where the encoder inlines
// them, and so are the vector offsets; immediates, branch and jump targets
// in kovel_scalar.cpp; the vsaw selector in kovel_vector.cpp, with the
// other toolchains' vector spellings and vsar.
#pragma once

#include <cstdint>
#include <string_view>

#include "kovel.h"
#include "kovel_operands.h"
#include "rsp_operands.h"

namespace kovel {

// A part as the scanner read it: the text of a part cut out as a token
// (with the rest of an expression that runs on past it: "4 * 4"), or the
// number of a part the pattern reads as a number (shift amount, index,
// flag), clamped to 32 bits.
struct part_input {
    std::string_view text;
    int32_t number = 0;
    bool present = true;  // false: an optional part (jalr's link) left out
    bool from_name = false;  // an element that a register name gave (`.equ k1, v5[15]`)
    bool in_parens = false;  // a scalar load's base written "(base)" after its offset
    bool signed_offset = false;  // the offset before such a base: signed, as other toolchains read it
};

// "`%.*s' ..." messages of a part, quoting `text`.
[[noreturn]] void refuse_text(assembler& a, const char* message, std::string_view text);

// Whether a token is short enough for its part to read it.
inline bool within_limit(const rsp::operand_part& part, std::string_view text) {
    return text.size() <= rsp::token_max(part.syntax);
}
// The same for the first token of a value's text (an expression may be longer).
inline bool value_within_limit(const rsp::operand_part& part, std::string_view text) {
    return text.size() <= rsp::token_max(part.syntax) || token_end(text, 0) <= rsp::token_max(part.syntax);
}

// A register written "$n" and more, a COP0 register, or a text that is no
// register: the lookup that also tells what of the token it read.
int32_t other_register_value(assembler& a, const rsp::operand_part& part, std::string_view text, bool cop0);

[[gnu::always_inline]] inline int32_t scalar_register_value(assembler& a, const rsp::operand_part& part,
                                                            std::string_view text) {
    const int k = within_limit(part, text) ? SCALAR_SPELLINGS.find(text.data(), text.size()) : -1;
    return k >= 0 ? SCALAR_SPELLING_NUMBERS[k] : other_register_value(a, part, text, false);
}
[[gnu::always_inline]] inline int32_t cop0_register_value(assembler& a, const rsp::operand_part& part,
                                                          std::string_view text) {
    return other_register_value(a, part, text, true);
}
// jalr's rd: without it jalr links through ra.
[[gnu::always_inline]] inline int32_t link_value(assembler& a, const rsp::operand_part& part, const part_input& in) {
    return in.present ? scalar_register_value(a, part, in.text) : int32_t(rsp::REG_LINK);
}
// A vector register number must fit its field: 'v40' or a negative or
// overflowing number is no register rather than another one.
// Any other spelling (or none), and what of the token it leaves unread.
int32_t other_vector_register_value(assembler& a, const rsp::operand_part& part, std::string_view text);
[[gnu::always_inline]] inline int32_t vector_register_value(assembler& a, const rsp::operand_part& part,
                                                            std::string_view text) {
    int32_t r;
    if (!get_vec_quick(text, r)) return other_vector_register_value(a, part, text);
    if (r > part.max) refuse_text(a, part.invalid, text);
    return r;
}

// The readers of the value parts, from their text: each checks the value,
// and warns about text of the operand that it leaves.
// A symbol, a number, %hi/%lo, or an expression of them.
int32_t immediate_value(assembler& a, const rsp::operand_part& part, std::string_view text);
// The offset of "offset(base)": a signed 16-bit value (-32768..32767, a
// low half read sign-extended), in the part's field.
int32_t signed_offset_value(assembler& a, const rsp::operand_part& part, std::string_view text);
// The offset in words from the delay slot to the target.
int32_t branch_value(assembler& a, const rsp::operand_part& part, std::string_view text);
// The target's word address.
int32_t jump_value(assembler& a, const rsp::operand_part& part, std::string_view text);
// The vsaw element: an accumulator slice's name, or a value.
int32_t accumulator_value(assembler& a, const rsp::operand_part& part, std::string_view text);
// A vector load's or store's offset in units of 1 << unit_shift bytes: a
// number of bytes, a multiple of the row's unit and at most 63 units
// either way; the field holds it in units. (Inline: the encoder and the
// other toolchains' forms both read it.)
[[gnu::always_inline]] inline int32_t vector_offset_value(assembler& a, const rsp::operand_part& part,
                                                         std::string_view text, unsigned unit_shift) {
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

// The spellings of the other toolchains (GNU as with its RSP include
// file, armips, bass) of the vector instructions, by class of instruction
// (kovel_vector.cpp): where the encoder's own reading fails or leaves text
// (`read_all`: every part was read and text is left), whether the operand
// text is one of their forms; then `word` is its word.
enum class vector_class : uint8_t { none, operation, lane, move, load };
bool other_vector_spelling(assembler& a, const opdesc& row, vector_class c, std::string_view operands,
                           bool read_all, uint32_t& word);
// vsar, their name of vsaw, with their operands.
uint32_t encode_vsar(assembler& a, const opdesc& row, std::string_view operands);
// A register name that holds an element, where an element is written
// after it (`written`), or where no element is read: an error.
void check_no_element(assembler& a, std::string_view text, bool written);

// A number the pattern read (shift amount, index, flag), in the part's range.
[[gnu::always_inline]] inline int32_t number_value(assembler& a, const rsp::operand_part& part, int32_t number) {
    if (number < part.min || number > part.max) ERROR(a, part.range, number);
    return number;
}

// The value of `part` from `in`; `unit_shift` is the row's vector offset unit.
[[gnu::always_inline]] inline int32_t part_value(assembler& a, const rsp::operand_part& part, const part_input& in,
                                                 unsigned unit_shift = 0) {
    using rsp::part_syntax;
    switch (part.syntax) {
        case part_syntax::scalar_reg:
        case part_syntax::base: return scalar_register_value(a, part, in.text);
        case part_syntax::cop0_reg: return cop0_register_value(a, part, in.text);
        case part_syntax::link: return link_value(a, part, in);
        case part_syntax::simm16: return immediate_value(a, part, in.text);
        case part_syntax::uimm16:
            if (in.signed_offset) [[unlikely]]
                return signed_offset_value(a, part, in.text);
            return immediate_value(a, part, in.text);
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

}  // namespace kovel
