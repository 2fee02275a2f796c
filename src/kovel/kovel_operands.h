// Operand values and register names: the one evaluator that reads every
// value of the source (instruction operands and directive operands alike)
// by the rules of its position, and the lookups of register names.
#pragma once

#include <cstdint>
#include <string_view>

#include "kovel.h"
#include "rsp_operands.h"

namespace kovel {

// What the evaluator read from a value's text.
struct value_read {
    enum class half_kind : uint8_t { none, high, low };
    bool found = false;  // a value: a symbol's address or a number that fits the rules
    int32_t value = 0;   // the value (a symbol's address as a 32-bit two's-complement number); a half: 0..65535
    size_t end = 0;      // where reading stopped in the text
    half_kind half = half_kind::none;
    // The text looked up as a name where the rules name symbols (the name
    // a message about a missing value quotes).
    std::string_view name;
};

// Reads the value at the start of `text` by `rules`: white space first is
// skipped; a name runs up to the next white space (or, within %hi/%lo, up
// to the first ")"); a number stops at the first character that cannot
// continue it, and what follows is left to the caller. A half operand
// without its ")" stops the run ("Missing terminating `)'"). Not found: no
// name matched and no number fits.
value_read evaluate(assembler& a, std::string_view text, const rsp::value_rules& rules);

// Scalar register by keyword or "$n": 0..31, or -1.
int get_reg(std::string_view token);
// COP0 register by keyword or "$n": 0..31, or -1.
int get_cop0_reg(std::string_view token);
// Vector register "ve<n>", "v<n>" or "$<n>", the number as written (an
// overflowing number reads as the nearest 32-bit bound), or -1.
int32_t get_vec(std::string_view token);

}  // namespace kovel
