// The readers of the operand parts, one per part syntax: each turns a part's
// text into the value its field holds (plus the part's bias), or stops the
// run with the part's message. The scalar unit's parts are read in
// kovel_scalar.cpp, the vector unit's in kovel_vector.cpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "kovel.h"
#include "rsp_operands.h"

namespace kovel {

// A part as the scanner read it: the token of a part cut out as a token, or
// the number of a part the pattern reads as a number (shift amount, index,
// flag), clamped to 32 bits.
struct part_input {
    std::string_view text;
    int32_t number = 0;
    bool present = true;  // false: an optional part (jalr's link) left out
};

// The value of `part` from `in`; `unit_shift` is the row's vector offset unit.
int32_t part_value(assembler& a, const rsp::operand_part& part, const part_input& in, unsigned unit_shift = 0);

// The readers behind part_value, by syntax.
int32_t scalar_register_value(assembler& a, const rsp::operand_part& part, std::string_view text);
int32_t cop0_register_value(assembler& a, const rsp::operand_part& part, std::string_view text);
int32_t link_value(assembler& a, const rsp::operand_part& part, const part_input& in);
int32_t immediate_value(assembler& a, const rsp::operand_part& part, std::string_view text);
int32_t branch_value(assembler& a, const rsp::operand_part& part, std::string_view text);
int32_t jump_value(assembler& a, const rsp::operand_part& part, std::string_view text);
int32_t vector_register_value(assembler& a, const rsp::operand_part& part, std::string_view text);
int32_t accumulator_value(assembler& a, const rsp::operand_part& part, std::string_view text);
int32_t vector_offset_value(assembler& a, const rsp::operand_part& part, std::string_view text, unsigned unit_shift);
// A number the pattern read (shift amount, index, flag), in the part's range.
int32_t number_value(assembler& a, const rsp::operand_part& part, int32_t number);

// "`%.*s' ..." messages of a part, quoting `text`.
[[noreturn]] void refuse_text(assembler& a, const char* message, std::string_view text);

}  // namespace kovel
