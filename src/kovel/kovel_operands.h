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
    // Why a text gave no value: `no_value` is the position's own message
    // (no number, an undefined name standing alone, an expression that does
    // not parse); the others are errors of an expression.
    // `unusable`: a name that stands for no value here (a register name,
    // a constant used above the line that sets it, or one whose value the
    // first pass cannot know yet).
    // `no_local`: "Nb" or "Nf" with no such label (`name`: the reference).
    enum class failure : uint8_t { none, no_value, unclosed, undefined, division_by_zero, too_deep, too_large, unusable, no_local };
    bool found = false;  // a value: a symbol's address, a number that fits the rules, or an expression's result
    bool computed = false;  // an expression with an operator: `value` is its 64-bit result, not checked here
    half_kind half = half_kind::none;  // the whole text is one %hi(...) or %lo(...)
    failure fail = failure::none;
    // A single number or name: a 32-bit value (a symbol's address as a
    // two's-complement number); a half: 0..65535 (a signed low half
    // -32768..32767); an expression: its 64-bit result.
    int64_t value = 0;
    size_t end = 0;  // where reading stopped in the text
    // The text looked up as a name where the rules name symbols (the name
    // a message about a missing value quotes); for an expression error, the
    // name that is not defined or the number that is too large.
    std::string_view name;
};

// The number at the start of `t` (which begins with no white space), read
// at once when it has the commonest forms: a sign, and up to 15 decimal
// digits, "0x" and up to 15 hexadecimal ones, or (with base 0) up to 15
// octal ones. false: not of these forms (longer); the expression reader
// reads it then. Reading stops at the first character that is no digit of
// the number's base: what follows ("b101" of "0b101") is the caller's.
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
        if (i + 2 < n && (t[i + 1] | 0x20) == 'x' && DIGITS.value[uint8_t(t[i + 2])] < 16) {
            radix = 16;
            i += 2;
        } else {
            radix = 8;  // what follows the octal digits is the caller's to look at ("0b1", "09")
        }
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

// What a name stands for where a value is read.
enum class name_meaning : uint8_t {
    none,      // nothing: no constant and no symbol has the name
    address,   // a symbol's address (`value`: 0 to 2^32-1)
    constant,  // a constant of the source, as set last above this line (`value`: 64 bits)
    unusable,  // a name of the source that stands for no value here (value_read::failure::unusable)
};
// The constants of the source hide the symbols of their names.
[[gnu::always_inline]] inline name_meaning look_up_name(const assembler& a, std::string_view name, int64_t& value) {
    if (!a.constants.empty()) [[unlikely]] {
        if (const named_value* c = a.constants.find(name)) {
            if (c->is_register || !c->set || !c->known) return name_meaning::unusable;
            value = c->value;
            return name_meaning::constant;
        }
    }
    uint32_t addr;
    if (!a.symbols.sym_addr(name, addr)) return name_meaning::none;
    value = addr;
    return name_meaning::address;
}

// The register name of the source that `token` is, set above this line;
// none when there is no such name.
inline const named_value* register_name_of(const assembler& a, std::string_view token) {
    if (a.constants.empty()) return nullptr;
    const named_value* c = a.constants.find(token);
    return c && c->is_register && c->set ? c : nullptr;
}

// Whether `t` is a name that an expression reads as one term: a letter,
// "_", "." or "$" first, then those and digits.
bool is_value_name(std::string_view t);

// Where an expression cannot go on: the end of the text and the characters
// that end an operand (",", "]", ")", "(", "[") or a line. Any other
// character after a number or a name may continue an expression (an
// operator) or be text the expression leaves (white space first, or "10abc").
struct operand_stop_table {
    bool at[256] = {};
    constexpr operand_stop_table() {
        for (char c : {',', ']', ')', '(', '['}) at[uint8_t(c)] = true;
    }
};
inline constexpr operand_stop_table OPERAND_STOPS;

namespace evaluator_detail {
// The expression at `at` (see evaluate); `token` is where the first token of
// the text ends.
value_read expression(assembler& a, std::string_view text, size_t at, size_t token, const rsp::value_rules& rules);
// Whether an expression's operator follows `at` after white space.
bool operator_follows(std::string_view text, size_t at);
// A single number that does not fit 32 bits, by the rules.
bool fit_number(int64_t v, const rsp::value_rules& rules, value_read& r);
// A name that stands alone, read up to `end`: a symbol's address as a
// 32-bit two's-complement number; a constant's value, for the caller to
// check as an expression's; or the failure of a name that has no value.
inline value_read named_value_read(name_meaning m, int64_t value, std::string_view name, size_t end) {
    value_read r;
    r.end = end;
    r.name = name;
    if (m == name_meaning::unusable) {
        r.fail = value_read::failure::unusable;
        return r;
    }
    r.found = true;
    r.computed = m == name_meaning::constant;
    r.value = r.computed ? value : int64_t(int32_t(uint32_t(value)));
    return r;
}
}  // namespace evaluator_detail

// The end of the first token of `text` from `at`: up to white space or a comma.
inline size_t token_end(std::string_view text, size_t at) {
    while (at < text.size() && !is_c_space(text[at]) && text[at] != ',') ++at;
    return at;
}

// Reads the value at the start of `text` by `rules`, as an expression over
// as much of the text as forms one: terms (numbers, 'c' characters, symbol
// names, %hi(...) and %lo(...) where the rules take halves) joined by C's
// operators, with C's precedence, in 64 bits. White space first is skipped.
// Where names come first, a symbol whose name is the whole text is the
// value (the readers get an operand's token, or the token and the rest of
// an expression that runs on past it); where they come after numbers, a
// symbol whose name is the first token (up to white space or a comma, or up
// to `token`) is, when the token holds no number that fits. A single number
// or name keeps the position's 32-bit rules; an expression's result is left
// for the caller to check (`computed`). Reading stops where the expression
// ends (`end`), and what follows is the caller's. Never throws: a failure
// is in `fail` (report_failure reports the expression errors). Errors of the
// source: an undefined name or a division by zero within an expression, a
// "(" or half without its ")", a number beyond 64 bits, more than
// EXPRESSION_DEPTH_MAX open operators and parentheses.
inline constexpr int EXPRESSION_DEPTH_MAX = 128;
[[gnu::always_inline]] inline value_read evaluate(assembler& a, std::string_view text, const rsp::value_rules& rules,
                                                  size_t token = std::string_view::npos) {
    size_t at = 0;
    while (at < text.size() && is_c_space(text[at])) ++at;
    // Where names come after numbers, the token is looked up.
    if (rules.names == rsp::names_rule::after && (token == std::string_view::npos || token < at))
        token = token_end(text, at);
    value_read r;
    // The commonest operands at once: a whole token that is a name or a
    // number, which nothing but a stop or the end of the text follows.
    const auto alone = [&](size_t e) {
        return e == text.size() || OPERAND_STOPS.at[uint8_t(text[e])] ||
               (is_c_space(text[e]) && !evaluator_detail::operator_follows(text, e));
    };
    // Where names come first, the whole text is looked up (an operand's
    // text is its token, unless an expression runs on past the token).
    if (rules.names == rsp::names_rule::first && at < text.size() &&
        !(rules.halves && text[at] == '%' && (text.substr(at, 4) == "%hi(" || text.substr(at, 4) == "%lo("))) {
        int64_t named;
        if (const name_meaning m = look_up_name(a, text.substr(at), named); m != name_meaning::none)
            return evaluator_detail::named_value_read(m, named, text.substr(at), text.size());
    }
    int64_t v;
    size_t e;
    if (!(rules.halves && at < text.size() && text[at] == '%') && quick_number(text.substr(at), rules.base, v, e) &&
        alone(at + e)) {
        r.end = at + e;
        if ((v >= INT32_MIN && v <= INT32_MAX) || (rules.word && v > 0 && v <= int64_t(UINT32_MAX)) || rules.wide) {
            r.found = true;
            r.value = v;
            return r;
        }
        if (rules.names != rsp::names_rule::after) {
            if (evaluator_detail::fit_number(v, rules, r)) r.found = true;
            return r;
        }
    } else if (rules.names == rsp::names_rule::after && token > at) {
        // A token from which no number can be read is a name.
        const char c = text[at], d = at + 1 < text.size() ? text[at + 1] : '\0';
        const auto digit = [](char x) { return x >= '0' && x <= '9'; };
        int64_t named;
        if (!digit(c) && !((c == '-' || c == '+') && digit(d)) && alone(token)) {
            const name_meaning m = look_up_name(a, text.substr(at, token - at), named);
            if (m != name_meaning::none)
                return evaluator_detail::named_value_read(m, named, text.substr(at, token - at), token);
        }
    }
    if (token == std::string_view::npos || token < at) token = token_end(text, at);
    return evaluator_detail::expression(a, text, at, token, rules);
}

// Reports an expression error of `v` (read from `text`): an error of the
// source. Nothing for a value or for no value.
void report_expression_error(assembler& a, const value_read& v, std::string_view text);
[[gnu::always_inline]] inline void report_failure(assembler& a, const value_read& v, std::string_view text) {
    if (v.fail > value_read::failure::no_value) report_expression_error(a, v, text);
}

// The warnings about text that no operand reads: the text from `at` in
// `text` (a text of the current line, or any text), which follows what was
// read; and a closing character that is not there.
void warn_ignored(assembler& a, std::string_view text, size_t at);
void warn_missing(assembler& a, char closing, std::string_view text, size_t at);

// The spellings of a scalar register that sources use: its names, "$" and
// a name, and "$" with one or two decimal digits, with their numbers.
inline constexpr size_t SCALAR_SPELLING_COUNT = 2 * std::size(rsp::SCALAR_REGS) + 32 + 10;
extern const packed_keywords<SCALAR_SPELLING_COUNT, 11> SCALAR_SPELLINGS;
extern const std::array<uint8_t, SCALAR_SPELLING_COUNT> SCALAR_SPELLING_NUMBERS;
// get_reg for a text that is none of those spellings; `used` is how much of
// the token was read ("$5x": 2).
int get_other_reg(std::string_view token);
int get_other_reg(std::string_view token, size_t& used);

// Scalar register by keyword or "$n": 0..31, or -1.
[[gnu::always_inline]] inline int get_reg(std::string_view token) {
    const int k = SCALAR_SPELLINGS.find(token.data(), token.size());
    return k >= 0 ? SCALAR_SPELLING_NUMBERS[k] : get_other_reg(token);
}
// COP0 register by keyword or "$n": 0..31, or -1.
int get_cop0_reg(std::string_view token);
int get_cop0_reg(std::string_view token, size_t& used);
// Vector register "ve<n>", "v<n>", "$v<n>" or "$<n>", the number as written (an
// overflowing number reads as the nearest 32-bit bound), or -1; `used` is
// how much of the token was read.
int32_t get_vec(std::string_view token);
int32_t get_vec(std::string_view token, size_t& used);
// The same, at once for a whole token of one or two digits after the
// prefix (into `number`); false for any other token (get_vec reads it then).
[[gnu::always_inline]] inline bool get_vec_quick(std::string_view token, int32_t& number) {
    size_t p = token.size() > 2 && token[0] == 'v' && token[1] == 'e' ? 2 : 1;
    if (!token.empty() && (token[0] == 'v' || token[0] == '$') && token.size() - p - 1 < 2) {
        const unsigned d0 = unsigned(uint8_t(token[p])) - unsigned('0');
        if (d0 < 10) {
            if (token.size() == p + 1) return number = int32_t(d0), true;
            const unsigned d1 = unsigned(uint8_t(token[p + 1])) - unsigned('0');
            if (d1 < 10) return number = int32_t(d0 * 10 + d1), true;
        }
    }
    return false;
}

}  // namespace kovel
