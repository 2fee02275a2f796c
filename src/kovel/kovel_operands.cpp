// The evaluator and the register names.
#include "kovel_operands.h"

#include <array>
#include <iterator>

#include "kovel_keywords.h"
#include "kovel_scanner.h"
#include "number.h"
#include "rsp_regs.h"

namespace kovel {

namespace {

// The scalar register names.
constexpr size_t SCALAR_NAME_COUNT = std::size(rsp::SCALAR_REGS);
struct scalar_name_list {
    const char* name[SCALAR_NAME_COUNT];
};
constexpr scalar_name_list SCALAR_NAME_LIST = [] {
    scalar_name_list l{};
    for (size_t i = 0; i < SCALAR_NAME_COUNT; ++i) l.name[i] = rsp::SCALAR_REGS[i].name;
    return l;
}();
constexpr packed_keywords<SCALAR_NAME_COUNT, 8> SCALAR_NAMES(SCALAR_NAME_LIST.name);
constexpr auto SCALAR_ROWS = [] {
    std::array<reg_t, SCALAR_NAME_COUNT> rows{};
    for (size_t i = 0; i < SCALAR_NAME_COUNT; ++i) rows[i] = {rsp::SCALAR_REGS[i].name, rsp::SCALAR_REGS[i].num};
    return rows;
}();

// The spellings of a scalar register that sources use: its names, "$" and
// a name, and "$" with one or two decimal digits ("$0" ... "$31", "$00" ...
// "$09"), each with the number the general reader below gives it. One
// lookup answers for all of them; any other text goes to that reader.
struct register_spellings {
    static constexpr size_t COUNT = 2 * SCALAR_NAME_COUNT + 32 + 10;
    char text[COUNT][8];
    uint8_t num[COUNT];
};
constexpr register_spellings SPELLINGS = [] {
    register_spellings t{};
    size_t k = 0;
    auto add = [&](const char* prefix, const char* name, int num) {
        size_t n = 0;
        for (const char* p = prefix; *p; ++p) t.text[k][n++] = *p;
        for (const char* p = name; *p; ++p) t.text[k][n++] = *p;
        t.num[k++] = uint8_t(num);
    };
    for (const rsp::reg_name& r : rsp::SCALAR_REGS) {
        add("", r.name, r.num);
        add("$", r.name, r.num);
    }
    for (int n = 0; n < 32; ++n) {
        const char digits[3] = {char(n < 10 ? '0' + n : '0' + n / 10), char(n < 10 ? 0 : '0' + n % 10), 0};
        add("$", digits, n);
    }
    for (int n = 0; n < 10; ++n) {
        const char digits[3] = {'0', char('0' + n), 0};
        add("$", digits, n);
    }
    return t;
}();
static_assert(register_spellings::COUNT == SCALAR_SPELLING_COUNT);

// "$n" with n a decimal number 0..31; otherwise the "$" is dropped and the
// rest goes to the keyword table. `used`: how much of the token names the
// register ("$5x" is register 5, the "x" unread).
template <const reg_t* (*lookup)(const char*, size_t)>
int register_number(std::string_view token, size_t& used) {
    const size_t blanks = token.size() - skip_space(token).size();
    token = skip_space(token);
    used = blanks + token.size();
    if (!token.empty() && token[0] == '$') {
        token.remove_prefix(1);
        number_read n = read_number(token, 10);
        if (n.digits && n.value >= 0 && n.value <= int64_t(rsp::F_RS.mask())) {
            used = blanks + 1 + n.end;
            return int(n.value);
        }
    }
    const reg_t* row = lookup(token.data(), token.size());
    return row ? row->num : -1;
}

}  // namespace

constexpr packed_keywords<SCALAR_SPELLING_COUNT, 11> SCALAR_SPELLINGS(SPELLINGS.text);
constexpr std::array<uint8_t, SCALAR_SPELLING_COUNT> SCALAR_SPELLING_NUMBERS = [] {
    std::array<uint8_t, SCALAR_SPELLING_COUNT> n{};
    for (size_t i = 0; i < SCALAR_SPELLING_COUNT; ++i) n[i] = SPELLINGS.num[i];
    return n;
}();

const reg_t* find_scalar_register_name(const char* str, size_t len) {
    const int k = SCALAR_NAMES.find(str, len);
    return k < 0 ? nullptr : &SCALAR_ROWS[size_t(k)];
}

int get_other_reg(std::string_view token, size_t& used) {
    return register_number<find_scalar_register_name>(token, used);
}
int get_other_reg(std::string_view token) {
    size_t used;
    return get_other_reg(token, used);
}

int get_cop0_reg(std::string_view token, size_t& used) { return register_number<find_cop0_register_name>(token, used); }
int get_cop0_reg(std::string_view token) {
    size_t used;
    return get_cop0_reg(token, used);
}

int32_t get_vec(std::string_view token, size_t& used) {
    const size_t blanks = token.size() - skip_space(token).size();
    token = skip_space(token);
    size_t prefix;
    if (token.substr(0, rsp::VREG_PREFIX.size()) == rsp::VREG_PREFIX)
        prefix = rsp::VREG_PREFIX.size();
    else if (token.size() > 2 && token[0] == '$' && token[1] == 'v')
        prefix = 2;  // "$v1", "$v01": other toolchains' spelling
    else if (!token.empty() && (token[0] == 'v' || token[0] == '$'))
        prefix = 1;
    else
        return -1;
    number_read n = read_number(token.substr(prefix), 10);
    if (!n.digits) return -1;
    used = blanks + prefix + n.end;
    return n.clamped_int32();
}
int32_t get_vec(std::string_view token) {
    size_t used;
    return get_vec(token, used);
}

}  // namespace kovel

// ---- the evaluator -------------------------------------------------------------
namespace kovel {

namespace evaluator_detail {

namespace {

// The operators, and the open parentheses of the operator stack.
enum class op : uint8_t {
    mul, div, mod, add, sub, shl, shr, lt, le, gt, ge, eq, ne, band, bxor, bor, land, lor,  // binary
    neg, plus, bnot, lnot,                                                                  // unary
    paren, high, low,                                                                       // "(", "%hi(", "%lo("
};
// C's precedence of the binary operators, higher binds tighter.
constexpr uint8_t PRECEDENCE[] = {10, 10, 10, 9, 9, 8, 8, 7, 7, 7, 7, 6, 6, 5, 4, 3, 2, 1};
constexpr bool is_binary(op o) { return o <= op::lor; }
constexpr bool is_unary(op o) { return o >= op::neg && o <= op::lnot; }

// The binary operator at `i`, and its length; 0 for none.
size_t binary_at(std::string_view t, size_t i, op& o) {
    if (i >= t.size()) return 0;
    const char c = t[i];
    const char d = i + 1 < t.size() ? t[i + 1] : '\0';
    switch (c) {
        case '*': o = op::mul; return 1;
        case '/': o = op::div; return 1;
        case '%': o = op::mod; return 1;
        case '+': o = op::add; return 1;
        case '-': o = op::sub; return 1;
        case '^': o = op::bxor; return 1;
        case '<':
            if (d == '<') return o = op::shl, 2;
            if (d == '=') return o = op::le, 2;
            return o = op::lt, 1;
        case '>':
            if (d == '>') return o = op::shr, 2;
            if (d == '=') return o = op::ge, 2;
            return o = op::gt, 1;
        case '=':
            if (d == '=') return o = op::eq, 2;
            return 0;
        case '!':
            if (d == '=') return o = op::ne, 2;
            return 0;
        case '&':
            if (d == '&') return o = op::land, 2;
            return o = op::band, 1;
        case '|':
            if (d == '|') return o = op::lor, 2;
            return o = op::bor, 1;
        default: return 0;
    }
}


// Whether a term can start at `i`, after white space: a number, a character, a name, "(", a
// unary operator, or a half.
bool term_starts(std::string_view t, size_t i, bool halves) {
    while (i < t.size() && is_c_space(t[i])) ++i;
    if (i >= t.size()) return false;
    const char c = t[i];
    if ((c >= '0' && c <= '9') || name_start(c)) return true;
    switch (c) {
        case '\'':
        case '(':
        case '-':
        case '+':
        case '~':
        case '!': return true;
        case '%': return halves && (t.substr(i, 4) == "%hi(" || t.substr(i, 4) == "%lo(");
        case '@': return i + 1 < t.size() && t[i + 1] == '@';
        default: return false;
    }
}

// Whether the number that `literal_at` read from `i` up to `e` is the
// digits of a numeric label's reference "Nb" or "Nf" (the letter at `e`,
// no name character after it).
bool local_reference_at(std::string_view t, size_t i, size_t e) {
    if (e >= t.size() || (t[e] != 'b' && t[e] != 'f') || (e + 1 < t.size() && name_char(t[e + 1]))) return false;
    for (size_t k = i; k < e; ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    return true;
}

// A number at `i` (a digit stands there): "0x" hexadecimal, "0b" binary
// (each with at least one digit after the prefix, else the "0" alone),
// with base 0 a leading "0" octal, else decimal. Values up to 2^64 - 1 (read
// as 64-bit two's complement); more sets `overflow`.
size_t literal_at(std::string_view t, size_t i, int base, uint64_t& value, bool& overflow) {
    unsigned radix = 10;
    size_t p = i;
    if (t[i] == '0' && i + 2 < t.size()) {
        const char x = char(t[i + 1] | 0x20);
        const unsigned d = DIGITS.value[uint8_t(t[i + 2])];
        if (x == 'x' && d < 16) {
            radix = 16;
            p = i + 2;
        } else if (x == 'b' && d < 2) {
            radix = 2;
            p = i + 2;
        }
    }
    if (radix == 10 && base == 0 && t[i] == '0') radix = 8;
    uint64_t v = 0;
    overflow = false;
    for (; p < t.size(); ++p) {
        const unsigned d = DIGITS.value[uint8_t(t[p])];
        if (d >= radix) break;
        if (v > (UINT64_MAX - d) / radix) overflow = true;
        v = v * radix + d;
    }
    value = v;
    return p;
}

// A character literal at `i` ("'"): 'c', or '\c' for \n \t \r \0 \\ \' \".
// Its length, 0 when it is none.
size_t character_at(std::string_view t, size_t i, uint64_t& value) {
    if (i + 2 < t.size() && t[i + 1] != '\\' && t[i + 2] == '\'') {
        value = uint8_t(t[i + 1]);
        return 3;
    }
    if (i + 3 < t.size() && t[i + 1] == '\\' && t[i + 3] == '\'') {
        switch (t[i + 2]) {
            case 'n': value = '\n'; break;
            case 't': value = '\t'; break;
            case 'r': value = '\r'; break;
            case '0': value = 0; break;
            case '\\':
            case '\'':
            case '"': value = uint8_t(t[i + 2]); break;
            default: return 0;
        }
        return 4;
    }
    return 0;
}

// The half of a value: with the carry of bit 15, (high << 16) + the
// sign-extended low half gives the value's low 32 bits back.
int64_t half_of(int64_t v, op which, bool low_signed) {
    const uint32_t bits = uint32_t(uint64_t(v));
    if (which == op::high) return int64_t(((bits + (bits & 0x8000u)) >> 16) & 0xFFFFu);
    return low_signed ? int64_t(int16_t(uint16_t(bits))) : int64_t(bits & 0xFFFFu);
}

// x op y in 64 bits, wrapping; a division by zero gives 0 and sets `zero`.
int64_t apply(op o, int64_t x, int64_t y, bool& zero) {
    const uint64_t ux = uint64_t(x), uy = uint64_t(y);
    switch (o) {
        case op::mul: return int64_t(ux * uy);
        case op::div:
        case op::mod:
            if (y == 0) {
                zero = true;
                return 0;
            }
            if (x == INT64_MIN && y == -1) return o == op::div ? INT64_MIN : 0;
            return o == op::div ? x / y : x % y;
        case op::add: return int64_t(ux + uy);
        case op::sub: return int64_t(ux - uy);
        case op::shl: return y < 0 || y > 63 ? 0 : int64_t(ux << y);
        case op::shr: return y < 0 || y > 63 ? (x < 0 ? -1 : 0) : x >> y;
        case op::lt: return x < y;
        case op::le: return x <= y;
        case op::gt: return x > y;
        case op::ge: return x >= y;
        case op::eq: return x == y;
        case op::ne: return x != y;
        case op::band: return int64_t(ux & uy);
        case op::bxor: return int64_t(ux ^ uy);
        case op::bor: return int64_t(ux | uy);
        case op::land: return x != 0 && y != 0;
        case op::lor: return x != 0 || y != 0;
        case op::neg: return int64_t(0 - uy);
        case op::plus: return y;
        case op::bnot: return int64_t(~uy);
        case op::lnot: return y == 0;
        default: return y;
    }
}

// What kind of term a token was, for telling a single term from an expression.
enum class piece : uint8_t { literal, name, other };

}  // namespace

bool operator_follows(std::string_view text, size_t at) {
    while (at < text.size() && is_c_space(text[at])) ++at;
    op o;
    const size_t n = binary_at(text, at, o);
    return n > 0 && term_starts(text, at + n, true);
}

bool fit_number(int64_t v, const rsp::value_rules& rules, value_read& r) {
    if (!rules.clamps) {
        r.fail = value_read::failure::no_value;
        return false;
    }
    r.value = v < 0 ? INT32_MIN : INT32_MAX;
    return true;
}

// Operator precedence with two stacks, no recursion: operands are pushed
// on `values`; an operator first applies those on the stack that bind at
// least as tightly; ")" applies everything back to its "(" (or half).
value_read expression(assembler& a, std::string_view t, size_t at, size_t token, const rsp::value_rules& rules) {
    value_read r;
    op ops[EXPRESSION_DEPTH_MAX];
    int64_t values[EXPRESSION_DEPTH_MAX + 1];
    size_t nops = 0, nvalues = 0;
    // What the text held, to tell a single number, name or half.
    size_t pieces = 0;
    piece first = piece::other, second = piece::other;
    op first_op = op::paren;
    size_t first_group_closed = 0;  // pieces read when the group opened first was closed
    bool literal_overflow = false, zero = false;
    uint64_t first_literal = 0;  // the magnitude of a single number
    std::string_view undefined, unusable, too_large, missing_local;
    bool name_constant = false;  // the last name read is a constant's
    size_t open_groups = 0;
    const auto note = [&](piece p, op o = op::paren) {
        if (pieces == 0) first = p, first_op = o;
        if (pieces == 1) second = p;
        ++pieces;
    };
    const auto reduce = [&] {
        const op o = ops[--nops];
        const int64_t y = values[--nvalues];
        if (is_unary(o)) {
            values[nvalues++] = apply(o, 0, y, zero);
        } else {
            const int64_t x = values[--nvalues];
            values[nvalues++] = apply(o, x, y, zero);
        }
    };
    const auto fail = [&](value_read::failure f) {
        value_read out;
        out.fail = f;
        out.end = at;
        return out;
    };
    size_t i = at;
    size_t end = at;  // after the last term or ")"
    for (;;) {
        // An operand: unary operators and parentheses, then a term.
        while (i < t.size() && is_c_space(t[i])) ++i;
        if (i >= t.size()) return fail(value_read::failure::no_value);
        const char c = t[i];
        op open = op::paren;
        size_t open_len = 0;
        if (c == '(') {
            open_len = 1;
        } else if (c == '%' && rules.halves && (t.substr(i, 4) == "%hi(" || t.substr(i, 4) == "%lo(")) {
            open = t[i + 1] == 'h' ? op::high : op::low;
            open_len = 4;
        } else if (c == '-' || c == '+' || c == '~' || c == '!') {
            open = c == '-' ? op::neg : c == '+' ? op::plus : c == '~' ? op::bnot : op::lnot;
            open_len = 1;
        }
        if (open != op::paren && !is_unary(open)) {
            // A half of a symbol whose name is all the text up to the first ")".
            const size_t close = t.find(')', i + open_len);
            const std::string_view name =
                close == std::string_view::npos ? std::string_view() : t.substr(i + open_len, close - i - open_len);
            if (close != std::string_view::npos && a.trace)
                TRACE(a, "DEBUG:%s:%i:hi/lo of symbol `%.*s'\n", __FILE__, __LINE__, int(name.size()), name.data());
            int64_t named;
            name_meaning m;
            if (close != std::string_view::npos &&
                ((m = look_up_name(a, name, named)) == name_meaning::address || m == name_meaning::constant)) {
                note(piece::other, open);
                note(piece::name);
                note(piece::other);
                if (open_groups == 0 && first_group_closed == 0 && first_op == open) first_group_closed = pieces;
                values[nvalues++] = half_of(named, open, rules.low_signed);
                i = end = close + 1;
                goto after_term;
            }
        }
        if (open_len) {
            if (nops == EXPRESSION_DEPTH_MAX) {
                value_read out = fail(value_read::failure::too_deep);
                return out;
            }
            note(piece::other, open);
            if (!is_unary(open)) ++open_groups;
            ops[nops++] = open;
            i += open_len;
            continue;
        }
        {
        uint64_t v = 0;
        if (c >= '0' && c <= '9') {
            bool overflow;
            const size_t e = literal_at(t, i, rules.base, v, overflow);
            if (local_reference_at(t, i, e)) [[unlikely]] {
                // "1b", "1f": a numeric label, not the number.
                const std::string_view ref = t.substr(i, e + 1 - i);
                uint32_t addr = 0;
                const local_found f = numeric_reference(a, ref, addr);
                if (f == local_found::not_yet && undefined.empty()) undefined = ref;
                if (f == local_found::none && missing_local.empty()) missing_local = ref;
                v = addr;
                name_constant = false;
                note(piece::name);
                r.name = ref;
                i = e + 1;
                values[nvalues++] = int64_t(v);
                end = i;
                goto after_term;
            }
            if (overflow && too_large.empty()) too_large = t.substr(i, e - i);
            literal_overflow = literal_overflow || overflow;
            if (pieces <= 1) first_literal = v;
            note(piece::literal);
            i = e;
        } else if (c == '\'') {
            const size_t n = character_at(t, i, v);
            if (n == 0) return fail(value_read::failure::no_value);
            note(piece::other);
            i += n;
        } else if (name_start(c) || (c == '@' && i + 1 < t.size() && t[i + 1] == '@')) {
            size_t e = i + (c == '@' ? 2 : 1);
            while (e < t.size() && name_char(t[e])) ++e;
            const std::string_view name = t.substr(i, e - i);
            int64_t named;
            const name_meaning m = look_up_name(a, name, named);
            if (m == name_meaning::address || m == name_meaning::constant) {
                v = uint64_t(named);
            } else if (m == name_meaning::unusable) {
                if (unusable.empty()) unusable = name;
            } else if (undefined.empty()) {
                undefined = name;
            }
            name_constant = m == name_meaning::constant;
            note(piece::name);
            r.name = name;
            i = e;
        } else {
            return fail(value_read::failure::no_value);
        }
        values[nvalues++] = int64_t(v);
        end = i;
        }
    after_term:
        // Closing parentheses, then a binary operator or the end.
        for (;;) {
            size_t j = i;
            while (j < t.size() && is_c_space(t[j])) ++j;
            if (j < t.size() && t[j] == ')' && open_groups > 0) {
                while (is_binary(ops[nops - 1]) || is_unary(ops[nops - 1])) reduce();
                const op g = ops[--nops];
                --open_groups;
                if (g != op::paren) values[nvalues - 1] = half_of(values[nvalues - 1], g, rules.low_signed);
                ++pieces;
                if (first_group_closed == 0 && open_groups == 0 && first_op == g && !is_unary(first_op))
                    first_group_closed = pieces;
                i = end = j + 1;
                continue;
            }
            break;
        }
        size_t j = i;
        while (j < t.size() && is_c_space(t[j])) ++j;
        op o;
        const size_t n = binary_at(t, j, o);
        if (n == 0 || !term_starts(t, j + n, rules.halves)) break;
        while (nops > 0 && (is_unary(ops[nops - 1]) ||
                            (is_binary(ops[nops - 1]) && PRECEDENCE[uint8_t(ops[nops - 1])] >= PRECEDENCE[uint8_t(o)])))
            reduce();
        if (nops == EXPRESSION_DEPTH_MAX) return fail(value_read::failure::too_deep);
        ops[nops++] = o;
        ++pieces;
        i = j + n;
    }
    while (nops > 0 && (is_binary(ops[nops - 1]) || is_unary(ops[nops - 1]))) reduce();
    r.end = end;
    const bool signed_literal = second == piece::literal && (first_op == op::neg || first_op == op::plus);
    const bool single_literal = first == piece::literal ? pieces == 1 : pieces == 2 && signed_literal;
    const bool single_name = pieces == 1 && first == piece::name;
    const bool single_half = (first_op == op::high || first_op == op::low) && first_group_closed == pieces;
    if (!unusable.empty()) {
        r.fail = value_read::failure::unusable;
        r.name = unusable;
        return r;
    }
    if (!missing_local.empty()) {
        r.fail = value_read::failure::no_local;
        r.name = missing_local;
        return r;
    }
    // An undefined name alone, or alone in a half, is no value.
    if (!undefined.empty() && (single_name || ((first_op == op::high || first_op == op::low) && pieces <= 3 &&
                                               second == piece::name))) {
        r.fail = value_read::failure::no_value;
        if (rules.names == rsp::names_rule::after) r.name = t.substr(at, token - at);
        return r;
    }
    if (open_groups > 0) {
        r.fail = value_read::failure::unclosed;
        return r;
    }
    const int64_t value = values[0];
    if (single_literal) {
        // The position's 32-bit rules; where names come after numbers, a
        // number that does not fit may be a name.
        const bool negative = first_op == op::neg && first != piece::literal;
        const uint64_t largest = rules.wide   ? UINT64_MAX
                                 : negative   ? uint64_t(1) << 31
                                 : rules.word ? UINT32_MAX
                                              : (uint64_t(1) << 31) - 1;
        if (!literal_overflow && first_literal <= largest) {
            r.found = true;
            r.value = negative ? int64_t(0 - first_literal) : int64_t(first_literal);
            r.name = {};
            return r;
        }
        if (rules.names == rsp::names_rule::after) {
            uint32_t addr;
            r.name = t.substr(at, token - at);
            if (a.symbols.sym_addr(r.name, addr)) {
                r.found = true;
                r.value = int32_t(addr);
                r.end = token;
                return r;
            }
            r.fail = value_read::failure::no_value;
            return r;
        }
        r.name = {};
        r.found = fit_number(negative ? -1 : 1, rules, r);
        return r;
    }
    if (rules.names == rsp::names_rule::after) {
        // A whole token that is a name, where the token is no number.
        uint32_t addr;
        const std::string_view whole = t.substr(at, token - at);
        if (!whole.empty() && a.symbols.sym_addr(whole, addr) && !operator_follows(t, token)) {
            r = value_read{};
            r.found = true;
            r.value = int32_t(addr);
            r.end = token;
            r.name = whole;
            return r;
        }
    }
    if (!too_large.empty()) {
        r.fail = value_read::failure::too_large;
        r.name = too_large;
        return r;
    }
    if (!undefined.empty()) {
        r.fail = value_read::failure::undefined;
        r.name = undefined;
        return r;
    }
    if (zero) {
        r.fail = value_read::failure::division_by_zero;
        return r;
    }
    r.found = true;
    r.name = single_name ? r.name : std::string_view();
    if (single_name && !name_constant) {
        r.value = int32_t(uint32_t(value));
    } else if (single_name) {
        r.value = value;
        r.computed = true;
    } else if (single_half) {
        r.value = value;
        r.half = first_op == op::high ? value_read::half_kind::high : value_read::half_kind::low;
    } else {
        r.value = value;
        r.computed = true;
    }
    return r;
}

}  // namespace evaluator_detail

bool is_value_name(std::string_view t) {
    if (t.empty() || !name_start(t[0])) return false;
    for (char c : t)
        if (!name_char(c)) return false;
    return true;
}

void report_expression_error(assembler& a, const value_read& v, std::string_view text) {
    using f = value_read::failure;
    text = skip_space(text);
    switch (v.fail) {
        case f::none:
        case f::no_value: return;
        case f::unclosed: ERROR(a, "Missing terminating `)'\n");
        case f::undefined:
            ERROR(a, "Undefined symbol `%.*s' in `%.*s'", int(v.name.size()), v.name.data(), int(text.size()),
                  text.data());
        case f::division_by_zero: ERROR(a, "Division by zero in `%.*s'", int(text.size()), text.data());
        case f::too_deep:
            ERROR(a, "Expression nested too deeply (more than %d operators and parentheses open)",
                  EXPRESSION_DEPTH_MAX);
        case f::too_large:
            ERROR(a, "Number `%.*s' does not fit 64 bits", int(v.name.size()), v.name.data());
        case f::no_local: {
            const int n = int(v.name.size()) - 1;
            if (v.name.back() == 'b')
                ERROR(a, "No label `%.*s' on this line or above it for `%.*s'", n, v.name.data(), n + 1,
                      v.name.data());
            ERROR(a, "No label `%.*s' below this line for `%.*s'", n, v.name.data(), n + 1, v.name.data());
        }
        case f::unusable: {
            const named_value* c = a.constants.find(v.name);
            const int n = int(v.name.size());
            if (c && c->is_register)
                ERROR(a, "Register name `%.*s' used as a value in `%.*s'", n, v.name.data(), int(text.size()),
                      text.data());
            if (c && !c->set)
                ERROR(a, "Constant `%.*s' used before it is set (on line %lld)", n, v.name.data(),
                      static_cast<long long>(c->line));
            ERROR(a, "Value of `%.*s' not known in the first pass (it needs a label further down)", n,
                  v.name.data());
        }
    }
}

namespace {
// What stands before `at` in `text`, for a message: from the start of the
// line's text where `text` lies within the current line, else from the
// start of `text`; white space at its end dropped.
std::string_view read_before(assembler& a, std::string_view text, size_t at) {
    if (a.passes.line_pending) locate_line(a);
    const std::string_view line = a.line_text;
    const uintptr_t l = reinterpret_cast<uintptr_t>(line.data()), p = reinterpret_cast<uintptr_t>(text.data()) + at;
    std::string_view before = text.substr(0, at);
    if (!line.empty() && p >= l && p <= l + line.size()) {
        const std::string_view whole = skip_space(line);
        const uintptr_t w = reinterpret_cast<uintptr_t>(whole.data());
        before = p >= w ? whole.substr(0, size_t(p - w)) : std::string_view();
    }
    return drop_space_end(before);
}
}  // namespace

void warn_ignored(assembler& a, std::string_view text, size_t at) {
    const std::string_view ignored = skip_space(drop_space_end(text.substr(at)));
    if (ignored.empty()) return;
    const std::string_view before = read_before(a, text, size_t(ignored.data() - text.data()));
    WARNING(a, "Ignored text `%.*s' after `%.*s'", int(ignored.size()), ignored.data(), int(before.size()),
            before.data());
}

void warn_missing(assembler& a, char closing, std::string_view text, size_t at) {
    const std::string_view before = read_before(a, text, at);
    WARNING(a, "Missing `%c' after `%.*s'", closing, int(before.size()), before.data());
}

}  // namespace kovel
