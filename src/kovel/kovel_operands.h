// Operand values and register names: the one evaluator that reads every
// value of the source (instruction operands and directive operands alike)
// by the rules of its position, and the lookups of register names.
#pragma once

#include <cstdint>
#include <string_view>

#include "kovel.h"
#include "number.h"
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

// The reader behind `evaluate`, for every text.
value_read evaluate_text(assembler& a, std::string_view text, const rsp::value_rules& rules);

// Reads the value at the start of `text` by `rules`: white space first is
// skipped; a name runs up to the next white space (or, within %hi/%lo, up
// to the first ")"); a number stops at the first character that cannot
// continue it, and what follows is left to the caller. A half operand
// without its ")" stops the run ("Missing terminating `)'"). Not found: no
// name matched and no number fits. The commonest value of all is read at
// once: a decimal number of at most five digits where no name is looked for
// first, with no digit after it.
[[gnu::always_inline]] inline value_read evaluate(assembler& a, std::string_view text, const rsp::value_rules& rules) {
    if (rules.names != rsp::names_rule::first && !rules.halves) {
        size_t b = 0;
        while (b < text.size() && is_c_space(text[b])) ++b;
        const unsigned first = b < text.size() ? unsigned(uint8_t(text[b])) - unsigned('0') : 10u;
        if (first < 10 && (first != 0 || rules.base == 10)) {
            uint32_t v = first;
            size_t i = b + 1;
            for (; i < text.size() && i < b + 5; ++i) {
                const unsigned d = unsigned(uint8_t(text[i])) - unsigned('0');
                if (d >= 10) break;
                v = v * 10 + d;
            }
            if (i == text.size() || unsigned(uint8_t(text[i])) - unsigned('0') >= 10) {
                value_read r;
                r.found = true;
                r.value = int32_t(v);
                r.end = i;
                return r;
            }
        }
    }
    return evaluate_text(a, text, rules);
}

// Scalar register by keyword or "$n": 0..31, or -1.
int get_reg(std::string_view token);
// COP0 register by keyword or "$n": 0..31, or -1.
int get_cop0_reg(std::string_view token);
// Vector register "ve<n>", "v<n>" or "$<n>", the number as written (an
// overflowing number reads as the nearest 32-bit bound), or -1.
int32_t get_vec(std::string_view token);
// The same, at once for one or two digits after the prefix.
[[gnu::always_inline]] inline int32_t get_vec_fast(std::string_view token) {
    size_t p = token.size() > 2 && token[0] == 'v' && token[1] == 'e' ? 2 : 1;
    if (!token.empty() && (token[0] == 'v' || token[0] == '$') && token.size() - p - 1 < 2) {
        const unsigned d0 = unsigned(uint8_t(token[p])) - unsigned('0');
        if (d0 < 10) {
            if (token.size() == p + 1) return int32_t(d0);
            const unsigned d1 = unsigned(uint8_t(token[p + 1])) - unsigned('0');
            if (d1 < 10) return int32_t(d0 * 10 + d1);
        }
    }
    return get_vec(token);
}

}  // namespace kovel
