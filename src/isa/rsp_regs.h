// The register files: names by number for printing, and the keyword rows the
// assembler looks names up in, all from rsp_regs.def.
#pragma once

#include <cstdint>
#include <string_view>

#include "rsp_word.h"

namespace rsp {

struct reg_name {
    const char* name;
    uint8_t num;
    bool listed;  // the name the listing prints for `num`
};

inline constexpr reg_name SCALAR_REGS[] = {
#define SCALAR_REG(num, name, kind) {name, num, std::string_view(#kind) == "listed"},
#define COP0_REG(num, name)
#define ACCUM_REG(el, name)
#include "rsp_regs.def"
#undef SCALAR_REG
#undef COP0_REG
#undef ACCUM_REG
};

inline constexpr reg_name COP0_REGS[] = {
#define SCALAR_REG(num, name, kind)
#define COP0_REG(num, name) {name, num, true},
#define ACCUM_REG(el, name)
#include "rsp_regs.def"
#undef SCALAR_REG
#undef COP0_REG
#undef ACCUM_REG
};

inline constexpr reg_name ACCUM_REGS[] = {
#define SCALAR_REG(num, name, kind)
#define COP0_REG(num, name)
#define ACCUM_REG(el, name) {name, el, true},
#include "rsp_regs.def"
#undef SCALAR_REG
#undef COP0_REG
#undef ACCUM_REG
};

// Vector registers are "ve" and the number; the assembler also reads "v" and
// "$" before the number.
inline constexpr std::string_view VREG_PREFIX = "ve";
// COP0 registers without a name, and "$n" register operands.
inline constexpr char REG_NUMBER_PREFIX = '$';
// The vector control registers of cfc2 and ctc2: "FLAG" and the number.
inline constexpr std::string_view FLAG_PREFIX = "FLAG";

inline constexpr unsigned REG_COUNT = F_RS.mask() + 1;

// Every scalar register has exactly one listed name.
constexpr bool one_listed_name_each() {
    for (unsigned n = 0; n < REG_COUNT; ++n) {
        int listed = 0;
        for (const reg_name& r : SCALAR_REGS) listed += r.num == n && r.listed;
        if (listed != 1) return false;
    }
    return true;
}
static_assert(one_listed_name_each());

// Names by register number, built once from the rows above.
struct reg_names {
    char text[REG_COUNT][16];

    constexpr const char* operator[](uint32_t n) const { return text[n & (REG_COUNT - 1)]; }
};

namespace detail {
constexpr void put_name(char* out, std::string_view prefix, const char* name, unsigned num) {
    size_t i = 0;
    for (char c : prefix) out[i++] = c;
    if (name) {
        for (const char* p = name; *p; ++p) out[i++] = *p;
    } else {
        if (num >= 10) out[i++] = char('0' + num / 10);
        out[i++] = char('0' + num % 10);
    }
    out[i] = '\0';
}
template <size_t N>
constexpr reg_names names_of(const reg_name (&rows)[N], std::string_view unnamed_prefix) {
    reg_names t{};
    for (unsigned n = 0; n < REG_COUNT; ++n) put_name(t.text[n], unnamed_prefix, nullptr, n);
    for (const reg_name& r : rows)
        if (r.listed) put_name(t.text[r.num], "", r.name, r.num);
    return t;
}
}  // namespace detail

// "r0" ... "ra" as the listing prints them.
inline constexpr reg_names SCALAR_NAMES = detail::names_of(SCALAR_REGS, "$");
// "SP_MEM_ADDR" ... "DPC_TMEM", then "$16" ... "$31".
inline constexpr reg_names COP0_NAMES = detail::names_of(COP0_REGS, "$");
// "ve0" ... "ve31".
inline constexpr reg_names VECTOR_NAMES = [] {
    reg_names t{};
    for (unsigned n = 0; n < REG_COUNT; ++n) detail::put_name(t.text[n], VREG_PREFIX, nullptr, n);
    return t;
}();

// The accumulator slice named for `el`, or none.
constexpr const char* accumulator_name(uint32_t el) {
    for (const reg_name& r : ACCUM_REGS)
        if (r.num == el) return r.name;
    return nullptr;
}

}  // namespace rsp
