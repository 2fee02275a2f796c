// The evaluator and the register names.
#include "kovel_operands.h"

#include <array>
#include <iterator>

#include "kovel_keywords.h"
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
// rest goes to the keyword table.
template <const reg_t* (*lookup)(const char*, size_t)>
int register_number(std::string_view token) {
    token = skip_space(token);
    if (!token.empty() && token[0] == '$') {
        token.remove_prefix(1);
        number_read n = read_number(token, 10);
        if (n.digits && n.value >= 0 && n.value <= int64_t(rsp::F_RS.mask())) return int(n.value);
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

int get_other_reg(std::string_view token) { return register_number<find_scalar_register_name>(token); }

int get_cop0_reg(std::string_view token) { return register_number<find_cop0_register_name>(token); }

int32_t get_vec(std::string_view token) {
    token = skip_space(token);
    if (token.substr(0, rsp::VREG_PREFIX.size()) == rsp::VREG_PREFIX)
        token.remove_prefix(rsp::VREG_PREFIX.size());
    else if (!token.empty() && (token[0] == 'v' || token[0] == '$'))
        token.remove_prefix(1);
    else
        return -1;
    number_read n = read_number(token, 10);
    if (!n.digits) return -1;
    return n.clamped_int32();
}

}  // namespace kovel

// ---- the evaluator -------------------------------------------------------------
namespace kovel {

namespace evaluator_detail {

bool any_number(std::string_view text, size_t at, const rsp::value_rules& rules, value_read& r) {
    const number_read n = read_number(text.substr(at), rules.base);
    if (!n.digits) return false;
    if (rules.word && n.value > INT32_MAX && n.value <= int64_t(UINT32_MAX)) {
        r.value = int32_t(uint32_t(n.value));
    } else {
        if (!rules.clamps && !n.fits_int32()) return false;
        r.value = n.clamped_int32();
    }
    r.found = true;
    r.end = at + n.end;
    return true;
}

// The name up to the first ")", else a number directly followed by ")".
// With the carry of bit 15, (high << 16) + sign-extended low gives the
// value back.
value_read half(assembler& a, std::string_view text, size_t at, value_read::half_kind kind) {
    value_read r;
    const std::string_view operand = text.substr(at);
    const size_t close = operand.find(')');
    uint32_t addr = 0;
    bool named = false;
    if (close != std::string_view::npos) {
        r.name = operand.substr(0, close);
        if (a.trace)
            TRACE(a, "DEBUG:%s:%i:hi/lo of symbol `%.*s'\n", __FILE__, __LINE__, int(r.name.size()), r.name.data());
        named = a.symbols.sym_addr(r.name, addr);
        r.end = at + close + 1;
    } else if (a.symbols.sym_addr(operand, addr)) {
        ERROR(a, "Missing terminating `)'\n");
    }
    if (named) {
        r.value = int32_t(addr);
    } else {
        const number_read n = read_number(operand, 0);
        if (!n.fits_int32()) return value_read{};
        if (n.end >= operand.size() || operand[n.end] != ')') ERROR(a, "Missing terminating `)'\n");
        r.value = int32_t(n.value);
        r.end = at + n.end + 1;
    }
    r.found = true;
    const uint32_t bits = uint32_t(r.value);
    constexpr uint32_t half_mask = 0xFFFFu;
    r.value = int32_t(kind == value_read::half_kind::high ? ((bits + (bits & 0x8000u)) >> 16) & half_mask
                                                          : bits & half_mask);
    r.half = kind;
    return r;
}

}  // namespace evaluator_detail

}  // namespace kovel
