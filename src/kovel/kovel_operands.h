// Operand values and register names: the one evaluator that reads every
// value of the source (instruction operands and directive operands alike)
// by the rules of its position, and the lookups of register names.
#pragma once

#include <cstdint>
#include <string_view>

#include <array>
#include <iterator>

#include "kovel.h"
#include "kovel_keywords.h"
#include "number.h"
#include "rsp_operands.h"
#include "rsp_regs.h"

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

// The number at the start of `t` (which begins with no white space), read
// at once when it has the commonest forms: a sign, and up to 15 decimal
// digits, or "0x" and up to 15 hexadecimal ones. false: not of these forms
// (octal, or longer); read_number reads it then.
[[gnu::always_inline]] inline bool quick_number(std::string_view t, int base, int64_t& value, size_t& end) {
    const size_t n = t.size();
    size_t i = 0;
    bool negative = false;
    if (n > 0 && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        i = 1;
    }
    if (i >= n) return false;
    unsigned radix = 10;
    if (t[i] == '0' && base == 0) {
        if (i + 2 >= n || (t[i + 1] | 0x20) != 'x' || DIGITS.value[uint8_t(t[i + 2])] >= 16) return false;
        radix = 16;
        i += 2;
    }
    const size_t first = i;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const unsigned d = DIGITS.value[uint8_t(t[i])];
        if (d >= radix) break;
        v = v * radix + d;
    }
    if (i == first || i - first > 15) return false;
    value = negative ? -int64_t(v) : int64_t(v);
    end = i;
    return true;
}

namespace evaluator_detail {
// A number at `at` by `rules`, of any form (see evaluate).
bool any_number(std::string_view text, size_t at, const rsp::value_rules& rules, value_read& r);
// %hi(...) or %lo(...) whose prefix ends just before `at`.
value_read half(assembler& a, std::string_view text, size_t at, value_read::half_kind kind);
}  // namespace evaluator_detail

// Reads one value from a text by a position's rules, by recursive descent:
// a value is a half (%hi/%lo of a name or number) or a primary, a primary a
// name or a number, in the order the rules give. Positions are offsets in
// the text.
class value_reader {
public:
    value_reader(assembler& a, std::string_view text, const rsp::value_rules& rules)
        : a_(a), text_(text), rules_(rules) {}

    [[gnu::always_inline]] value_read value() const {
        size_t at = 0;
        while (at < text_.size() && is_c_space(text_[at])) ++at;
        if (rules_.halves && at < text_.size() && text_[at] == '%') {
            const std::string_view t = text_.substr(at);
            if (t.substr(0, 4) == "%hi(") return evaluator_detail::half(a_, text_, at + 4, value_read::half_kind::high);
            if (t.substr(0, 4) == "%lo(") return evaluator_detail::half(a_, text_, at + 4, value_read::half_kind::low);
        }
        return primary(at);
    }

private:
    // Names first: the whole text is the name. Names after numbers: the
    // name runs up to the next white space.
    [[gnu::always_inline]] value_read primary(size_t at) const {
        value_read r;
        if (rules_.names == rsp::names_rule::first) {
            r.name = text_.substr(at);
            if (lookup(r.name, r)) {
                r.end = text_.size();
                return r;
            }
        }
        if (number(at, r)) return r;
        if (rules_.names == rsp::names_rule::after) {
            size_t e = at;
            while (e < text_.size() && !is_c_space(text_[e])) ++e;
            r.name = text_.substr(at, e - at);
            if (lookup(r.name, r)) r.end = e;
        }
        return r;
    }
    [[gnu::always_inline]] bool lookup(std::string_view name, value_read& r) const {
        uint32_t addr;
        if (!a_.symbols.sym_addr(name, addr)) return false;
        r.found = true;
        r.value = int32_t(addr);
        return true;
    }
    // The number at `at`: its commonest forms at once, the others by read_number.
    [[gnu::always_inline]] bool number(size_t at, value_read& r) const {
        int64_t v;
        size_t end;
        if (!quick_number(text_.substr(at), rules_.base, v, end)) return evaluator_detail::any_number(text_, at, rules_, r);
        if ((v < INT32_MIN || v > INT32_MAX) && !(rules_.word && v > 0 && v <= int64_t(UINT32_MAX))) {
            if (!rules_.clamps) return false;
            v = v < 0 ? INT32_MIN : INT32_MAX;
        }
        r.found = true;
        r.value = int32_t(uint32_t(v));
        r.end = at + end;
        return true;
    }

    assembler& a_;
    std::string_view text_;
    const rsp::value_rules& rules_;
};

// Reads the value at the start of `text` by `rules`: white space first is
// skipped; where names come first the whole text is the name (within
// %hi/%lo: up to the first ")"), where they come after numbers it runs up
// to the next white space; a number stops at the first character that
// cannot continue it, and what follows is left to the caller. A half
// operand without its ")" stops the run ("Missing terminating `)'"). Not
// found: no name matched and no number fits.
[[gnu::always_inline]] inline value_read evaluate(assembler& a, std::string_view text, const rsp::value_rules& rules) {
    return value_reader(a, text, rules).value();
}

// The spellings of a scalar register that sources use: its names, "$" and
// a name, and "$" with one or two decimal digits, with their numbers.
inline constexpr size_t SCALAR_SPELLING_COUNT = 2 * std::size(rsp::SCALAR_REGS) + 32 + 10;
extern const packed_keywords<SCALAR_SPELLING_COUNT, 11> SCALAR_SPELLINGS;
extern const std::array<uint8_t, SCALAR_SPELLING_COUNT> SCALAR_SPELLING_NUMBERS;
// get_reg for a text that is none of those spellings.
int get_other_reg(std::string_view token);

// Scalar register by keyword or "$n": 0..31, or -1.
[[gnu::always_inline]] inline int get_reg(std::string_view token) {
    const int k = SCALAR_SPELLINGS.find(token.data(), token.size());
    return k >= 0 ? SCALAR_SPELLING_NUMBERS[k] : get_other_reg(token);
}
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
