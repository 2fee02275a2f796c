// Operand scanning and evaluation.
#include "kovel_operands.h"

#include <array>
#include <iterator>

#include "kovel_keywords.h"
#include "number.h"
#include "rsp_regs.h"

namespace kovel {

operand_scanner& operand_scanner::space() {
    if (!failed_)
        while (pos_ < text_.size() && is_c_space(text_[pos_])) ++pos_;
    return *this;
}

bool operand_scanner::literal(char c) {
    if (failed_ || pos_ >= text_.size() || text_[pos_] != c) return fail();
    ++pos_;
    return true;
}

bool operand_scanner::literal(std::string_view word) {
    if (failed_ || text_.substr(pos_, word.size()) != word) return fail();
    pos_ += word.size();
    return true;
}

bool operand_scanner::integer(int base, int32_t& out) {
    if (failed_) return false;
    number_read n = read_number(text_.substr(pos_), base);
    if (!n.digits) return fail();
    pos_ += n.end;
    out = n.clamped_int32();
    return true;
}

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
constexpr packed_keywords<register_spellings::COUNT, 11> SPELLING_KEYS(SPELLINGS.text);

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

template <int (*number)(std::string_view)>
uint32_t register_operand(assembler& a, const operand_token& token) {
    int r = token.overlong ? -1 : number(token.text);
    if (r < 0) INVALREG(a, token.text);
    return uint32_t(r);
}

}  // namespace

const reg_t* find_scalar_register_name(const char* str, size_t len) {
    const int k = SCALAR_NAMES.find(str, len);
    return k < 0 ? nullptr : &SCALAR_ROWS[size_t(k)];
}

int get_reg(std::string_view token) {
    const int k = SPELLING_KEYS.find(token.data(), token.size());
    if (k >= 0) return SPELLINGS.num[k];
    return register_number<find_scalar_register_name>(token);
}

int get_cop0_reg(std::string_view token) { return register_number<find_cop0_register_name>(token); }

uint32_t scalar_register(assembler& a, const operand_token& token) { return register_operand<get_reg>(a, token); }

uint32_t cop0_register(assembler& a, const operand_token& token) { return register_operand<get_cop0_reg>(a, token); }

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

// ---- immediates, jump targets, branch offsets --------------------------------
namespace kovel {

namespace {

// A symbol's address or a number with base prefix that fits 32 bits; false
// when the text is neither. Names come first, so a symbol named "10" hides
// the number 10.
bool symbol_or_number(const assembler& a, std::string_view text, int32_t& value) {
    if (uint32_t addr; a.symbols.sym_addr(text, addr)) {
        value = int32_t(addr);
        return true;
    }
    number_read n = read_number(text, 0);
    if (!n.fits_int32()) return false;
    value = int32_t(n.value);
    return true;
}

}  // namespace

constexpr uint32_t IMM_MASK = rsp::F_IMM.mask();

int32_t compute_immediate(assembler& a, std::string_view token, int sign) {
    token = skip_space(token);
    constexpr std::string_view hi_prefix = "%hi(", lo_prefix = "%lo(";
    const bool hi = token.substr(0, hi_prefix.size()) == hi_prefix;
    const bool lo = !hi && token.substr(0, lo_prefix.size()) == lo_prefix;
    int32_t value = 0;

    if (hi || lo) {
        const std::string_view operand = token.substr(hi_prefix.size());
        const size_t close = operand.find(')');
        bool named = false;
        uint32_t addr = 0;
        if (close != std::string_view::npos) {
            // The name is what stands between the prefix and the first ")".
            const std::string_view name = operand.substr(0, close);
#ifdef DBG
            TRACE(a, "DEBUG:%s:%i:hi/lo of symbol `%.*s'\n", __FILE__, __LINE__, int(name.size()), name.data());
#endif
            named = a.symbols.sym_addr(name, addr);
        } else if (a.symbols.sym_addr(operand, addr)) {
            ERROR(a, "Missing terminating `)'\n");
        }
        if (named) {
            value = int32_t(addr);
        } else {
            number_read n = read_number(operand, 0);
            if (!n.fits_int32()) return IMMEDIATE_INVALID;
            if (n.end >= operand.size() || operand[n.end] != ')') ERROR(a, "Missing terminating `)'\n");
            value = int32_t(n.value);
        }
        const uint32_t bits = uint32_t(value);
        if (hi) {
            // With the carry of bit 15, (hi << 16) + sign-extended lo gives the
            // value back. A high half is unsigned whatever the caller asked.
            value = int32_t(((bits + (bits & 0x8000u)) >> 16) & IMM_MASK);
            sign = UNSIGNED;
        } else {
            value = sign == SIGNED ? int32_t(int16_t(uint16_t(bits))) : int32_t(bits & IMM_MASK);
        }
    } else if (!symbol_or_number(a, token, value)) {
        return IMMEDIATE_INVALID;
    }

    const bool fits = sign == UNSIGNED ? (value >= 0 && value <= int32_t(IMM_MASK))
                                       : (value >= INT16_MIN && value <= INT16_MAX);
    if (!fits) ERROR(a, "immediate value `%.*s' out of range", int(token.size()), token.data());
    return value;
}

bool compute_tgt(assembler& a, std::string_view token, uint32_t& target) {
#ifdef DBG
    TRACE(a, "(%x)compute_tgt( %.*s ) = ", unsigned(a.pc_curr), int(token.size()), token.data());
#endif
    int32_t value = 0;
    if (!symbol_or_number(a, token, value)) return false;
    // Below 0x4000000 from anywhere; from code at 0x4000000 and above, also
    // within its own 256 MiB region.
    if (!rsp::jump_reaches(a.pc_curr + 4u, uint32_t(value)))
        ERROR(a, "Target `%.*s' out of range\n", int(token.size()), token.data());
#ifdef DBG
    TRACE(a, "0x%08x\n", unsigned(value));
#endif
    target = uint32_t(value);
    return true;
}

int32_t compute_tgt(assembler& a, std::string_view token) {
    uint32_t target = 0;
    return compute_tgt(a, token, target) ? int32_t(target) : TARGET_INVALID;
}

int32_t compute_branch(assembler& a, std::string_view token) {
#ifdef DBG
    TRACE(a, "(%x)compute_branch( %.*s ) = ", unsigned(a.pc_curr), int(token.size()), token.data());
#endif
    token = skip_space(token);
    int32_t value = 0;
    if (!symbol_or_number(a, token, value)) return BRANCH_INVALID;
    if ((uint32_t(value) & 3u) != 0) ERROR(a, "Unaligned branch target `%.*s'", int(token.size()), token.data());
    const int32_t difference = int32_t(uint32_t(value) - (a.pc_curr + 4u));
#ifdef DBG
    TRACE(a, "0x%08x ( before shift)\n", unsigned(difference));
#endif
    const int32_t offset = difference / 4;
    if (offset < INT16_MIN || offset > INT16_MAX)
        ERROR(a, "Branch target `%.*s' out of range", int(token.size()), token.data());
    return offset;
}

}  // namespace kovel
