// The operand kinds of the instruction table. A row of rsp_ops.def lists its
// operands as kinds (OPS(rt, rs, simm16)); each kind is defined here, once:
// the parts it is written in, the field each part fills, the values each
// part takes, and the messages the assembler gives when a part's text is no
// value or its value is out of range. The assembler reads, the listing
// prints, `dunvik -r` checks and the tests generate every part by its
// `syntax`; nothing else about a kind is written anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rsp_word.h"

namespace rsp {

// How a part is written in the source and in the listing.
enum class part_syntax : uint8_t {
    scalar_reg,     // a scalar register token: "t0", "$t0", "$8"
    cop0_reg,       // a COP0 register token
    vector_reg,     // "ve3", "v3", "$3"; a token that ends at "[" where an index follows
    shift,          // ", " and an expression, numbers with base prefix (the shift amount)
    simm16,         // a symbol, an expression, %hi/%lo of one: -32768..32767; listed "-0x0004"
    uimm16,         // the same, 0..65535; listed "0xFFFC"
    branch,         // a symbol or expression: the target address, as a word offset from the delay slot
    jump,           // a symbol or expression: the target address of j/jal
    index,          // "[" and an expression, decimal numbers ("%d"); "]" is read where another operand follows
    flag,           // "FLAG" and an expression, decimal numbers
    accumulator,    // the name of an accumulator slice (ACCUM_H, ACCUM_M, ACCUM_L) or an expression
    vector_offset,  // a byte offset (an expression) before "(", kept in units of the row's access size
    base,           // a scalar register token after "(" that ends at ")"; in `offset_base`: after ", "
    link,           // an optional ", register": rd of jalr, ra (31) when absent; not listed when 31
};

// One part of an operand: a value that goes into one field.
struct operand_part {
    part_syntax syntax;
    field f;
    // The values the assembler writes; the field holds value + bias.
    int32_t min;
    int32_t max;
    uint32_t bias;
    const char* invalid;    // the text is no value of the part ("%.*s": the text)
    const char* range;      // the value is out of range (kind-specific arguments, see below)
    const char* unaligned;  // a target or offset that is not a multiple of its unit

    // The value that `word` holds in this part: the field read as a
    // two's-complement number where the part takes negative values, else
    // the field less the bias.
    constexpr int32_t value_in(uint32_t word) const {
        const uint32_t v = f.get(word);
        if (min < 0) return int32_t(v ^ (1u << (f.width - 1))) - int32_t(1u << (f.width - 1));
        return int32_t(v) - int32_t(bias);
    }
    // Whether the assembler writes the value `v`.
    constexpr bool takes(int32_t v) const { return min <= v && v <= max; }
};

struct operand_kind {
    const char* name;
    uint8_t part_count;
    operand_part part[2];
    // The message when a row has this kind as its only required operand
    // and the operand is missing; rows with more operands count them.
    const char* missing;

    constexpr uint32_t bits() const {
        uint32_t b = 0;
        for (uint8_t i = 0; i < part_count; ++i) b |= part[i].f.bits();
        return b;
    }
};

// The operand kinds, by name. The enumerators are the names rsp_ops.def
// uses in OPS(...).
namespace operand_names {
enum operand : uint8_t {
    rd,            // scalar register in rd
    rt,            // scalar register in rt
    rs,            // scalar register in rs
    sa,            // sll/srl/sra shift amount, 0..31
    rd_link,       // jalr's optional rd
    simm16,        // signed 16-bit immediate
    uimm16,        // unsigned 16-bit immediate
    offset_base,   // scalar load/store "offset, base" (listed "offset(base)")
    branch,        // branch target
    target,        // j/jal target
    c0rd,          // COP0 register in rd
    vreg_index,    // mfc2/mtc2 "vs[index]": vector register in rd, index 0..31 in sa
    flag,          // cfc2/ctc2 "FLAGn": n in rd
    vd,            // vector register in the dest field
    vs,            // vector register in the s1 field
    vt_elem,       // "vt[e]": vector register in the s2 field, element 0..15 in el
    accum,         // vsaw's accumulator slice in el
    vd_lane,       // single-lane "vd[de]": dest, de 0..7 in the low bits of s1
    vt_lane,       // single-lane "vt[e]": s2, 8 + e in el
    vt_index,      // vector load/store "vt[e]": vector register in rt, e 0..15 in the element field
    voffset_base,  // vector load/store "offset(base)": offset in units, base register in rs
    none,          // an empty slot of a row's operand list
    count = none
};
}  // namespace operand_names
using operand = operand_names::operand;
inline constexpr size_t OPERAND_KIND_COUNT = operand_names::count;

namespace detail {
inline constexpr const char* NOT_A_REGISTER = "`%.*s' is not a valid register";
constexpr operand_part reg_part(part_syntax s, field f) {
    return {s, f, 0, int32_t(f.mask()), 0, NOT_A_REGISTER, nullptr, nullptr};
}
constexpr operand_kind one(const char* name, operand_part p, const char* missing = "Syntax error: missing paramater") {
    return {name, 1, {p, {}}, missing};
}
constexpr operand_kind two(const char* name, operand_part p, operand_part q) {
    return {name, 2, {p, q}, "Syntax error: missing paramater"};
}
}  // namespace detail

// Messages with arguments: an immediate's and a target's range and
// alignment messages quote the text ("%.*s"); the index, flag and lane
// messages give the value ("%d"); the vector offset's alignment message
// gives the unit ("%d") and its range message the text and the limit in
// bytes twice ("%.*s", "%x", "%x").
inline constexpr operand_kind OPERAND_KINDS[OPERAND_KIND_COUNT] = {
    detail::one("rd", detail::reg_part(part_syntax::scalar_reg, F_RD)),
    detail::one("rt", detail::reg_part(part_syntax::scalar_reg, F_RT)),
    detail::one("rs", detail::reg_part(part_syntax::scalar_reg, F_RS)),
    detail::one("sa", {part_syntax::shift, F_SA, 0, int32_t(F_SA.mask()), 0, nullptr,
                       "Overflow error: shift amount must be between 0 and 31", nullptr}),
    detail::one("rd_link", {part_syntax::link, F_RD, 0, int32_t(F_RD.mask()), 0, detail::NOT_A_REGISTER, nullptr,
                            nullptr}),
    detail::one("simm16", {part_syntax::simm16, F_IMM, INT16_MIN, INT16_MAX, 0, "`%.*s' is not a valid immediate value",
                           "immediate value `%.*s' out of range", nullptr}),
    detail::one("uimm16", {part_syntax::uimm16, F_IMM, 0, int32_t(F_IMM.mask()), 0,
                           "`%.*s' is not a valid immediate value", "immediate value `%.*s' out of range", nullptr}),
    detail::two("offset_base",
                {part_syntax::uimm16, F_IMM, 0, int32_t(F_IMM.mask()), 0, "`%.*s' is not a valid immediate value",
                 "immediate value `%.*s' out of range", nullptr},
                detail::reg_part(part_syntax::base, F_RS)),
    detail::one("branch", {part_syntax::branch, F_IMM, INT16_MIN, INT16_MAX, 0, "`%.*s' is not a valid branch",
                           "Branch target `%.*s' out of range", "Unaligned branch target `%.*s'"}),
    detail::one("target",
                {part_syntax::jump, F_TARGET, 0, int32_t(F_TARGET.mask()), 0, "`%.*s' is not a valid target",
                 "Target `%.*s' out of range\n", "Unaligned jump target `%.*s'"},
                "Syntax error: missing target"),
    detail::one("c0rd", detail::reg_part(part_syntax::cop0_reg, F_RD)),
    detail::two("vreg_index", detail::reg_part(part_syntax::vector_reg, F_RD),
                {part_syntax::index, F_SA, 0, int32_t(F_SA.mask()), 0, nullptr,
                 "dest paramater must be <= 31 and >= 0", nullptr}),
    detail::one("flag", {part_syntax::flag, F_RD, 0, int32_t(F_RD.mask()), 0, nullptr,
                         "Paramater `%d' out of valid range (0 - 31)", nullptr}),
    detail::one("vd", detail::reg_part(part_syntax::vector_reg, F_VD)),
    detail::one("vs", detail::reg_part(part_syntax::vector_reg, F_VS1)),
    detail::two("vt_elem", detail::reg_part(part_syntax::vector_reg, F_VS2),
                {part_syntax::index, F_EL, 0, int32_t(F_EL.mask()), 0, nullptr,
                 "Paramater `%d' out of valid range (0 - 15)", nullptr}),
    detail::one("accum", {part_syntax::accumulator, F_EL, 0, int32_t(F_EL.mask()), 0, "Unknown accumulator `%.*s'",
                          "Unknown accumulator `%.*s'", nullptr}),
    detail::two("vd_lane", detail::reg_part(part_syntax::vector_reg, F_VD),
                {part_syntax::index, F_VS1_LANE, 0, int32_t(EL_SINGLE_LANE) - 1, 0, nullptr,
                 "Paramater `%d' out of valid range ( 0 - 7 )", nullptr}),
    detail::two("vt_lane", detail::reg_part(part_syntax::vector_reg, F_VS2),
                {part_syntax::index, F_EL, 0, int32_t(EL_SINGLE_LANE) - 1, EL_SINGLE_LANE, nullptr,
                 "Paramater `%d' out of valid range ( 0 - 7 )", nullptr}),
    detail::two("vt_index", detail::reg_part(part_syntax::vector_reg, F_RT),
                {part_syntax::index, F_DEL, 0, int32_t(F_DEL.mask()), 0, nullptr,
                 "Paramater `%d' out of valid range (0 - 15)", nullptr}),
    // The offset in units: the field's -64 is never written.
    detail::two("voffset_base",
                {part_syntax::vector_offset, F_OFFSET, -LS_OFFSET_UNITS_MAX, LS_OFFSET_UNITS_MAX, 0,
                 "Invalid offset `%.*s'", "Paramater `%.*s' out of valid range (-%x - %x)",
                 "offset must be %d byte aligned"},
                detail::reg_part(part_syntax::base, F_RS)),
};

constexpr const operand_kind& kind_of(operand k) { return OPERAND_KINDS[k]; }

// Every value a part takes fits its field: a part that takes negative
// values, the field's two's-complement range; else 0 to the field's largest
// value, less the bias. (The tests make their values from these ranges, so a
// range wider than its field would pass them; the compiler refuses it.)
constexpr bool parts_fit_their_fields() {
    for (const operand_kind& k : OPERAND_KINDS)
        for (uint8_t i = 0; i < k.part_count; ++i) {
            const operand_part& p = k.part[i];
            const int64_t span = int64_t(1) << p.f.width;
            if (p.min > p.max) return false;
            if (p.min < 0 ? p.bias != 0 || p.min < -span / 2 || p.max >= span / 2 : int64_t(p.max) + p.bias >= span)
                return false;
        }
    return true;
}
static_assert(parts_fit_their_fields(), "an operand part takes values that its field cannot hold");

// A row's operands in source order, and the order in which their parts are
// checked (part numbers count the parts of all operands in source order).
inline constexpr size_t MAX_OPERANDS = 4;
inline constexpr size_t MAX_PARTS = 6;

struct operand_list {
    operand kind[MAX_OPERANDS] = {operand_names::none, operand_names::none, operand_names::none, operand_names::none};
    uint8_t count = 0;

    constexpr operand_list() = default;
    template <typename... K>
    constexpr explicit operand_list(K... k) : kind{k...}, count(uint8_t(sizeof...(K))) {
        static_assert(sizeof...(K) <= MAX_OPERANDS);
    }
    constexpr uint8_t part_count() const {
        uint8_t n = 0;
        for (uint8_t i = 0; i < count; ++i) n += kind_of(kind[i]).part_count;
        return n;
    }
    constexpr uint32_t bits() const {
        uint32_t b = 0;
        for (uint8_t i = 0; i < count; ++i) b |= kind_of(kind[i]).bits();
        return b;
    }
    // Whether any operand is of kind `k`.
    constexpr bool has(operand k) const {
        for (uint8_t i = 0; i < count; ++i)
            if (kind[i] == k) return true;
        return false;
    }
};

struct check_order {
    uint8_t part[MAX_PARTS] = {};
    uint8_t count = 0;  // 0: source order

    constexpr check_order() = default;
    template <typename... P>
    constexpr explicit check_order(P... p) : part{uint8_t(p)...}, count(uint8_t(sizeof...(P))) {
        static_assert(sizeof...(P) <= MAX_PARTS);
    }
};

// ---- how the assembler reads a part ------------------------------------------
// The assembler's evaluator reads every value (the operand parts below and
// the directives' operands) as an expression (numbers, character literals,
// symbol names, C's operators and parentheses) by one set of rules: whether
// a symbol whose name is the whole operand stands for it, and before or
// after a number; how a number is written; whether %hi(...) and %lo(...)
// take a half of an expression, and whether a low half is read signed;
// whether a single number beyond 32 bits is no value or the nearest bound;
// and whether the unsigned numbers above 0x7FFFFFFF fit too (.word).
enum class names_rule : uint8_t {
    none,    // numbers first; names are terms of expressions
    first,   // a symbol of the whole operand's name hides a number ("10" may be a label)
    after,   // a number first; the operand is a name where no number fits (.word)
};
struct value_rules {
    names_rule names;
    uint8_t base;  // 0: "0x" hexadecimal, "0b" binary, a leading "0" octal, else decimal; 10: no octal
    bool halves;   // "%hi(" and "%lo(" followed by an expression and ")"
    bool clamps;   // a single number beyond 32 bits reads as the nearest bound (as sscanf's %i and %d store it)
    bool low_signed = false;  // %lo(...) is sign-extended (a signed 16-bit field)
    bool word = false;        // a single number up to 0xFFFFFFFF fits too, as its 32 bits (-2^31 .. 2^32-1)
    bool wide = false;        // every single number of 64 bits fits (a constant's value)
};

// The longest token of a part whose text is cut out of the operand text
// (a longer one is no value of the part, quoted whole); 0 for the parts read
// as numbers within the pattern (shift amount, indexes, flag).
constexpr uint8_t token_max(part_syntax s) {
    switch (s) {
        case part_syntax::simm16:
        case part_syntax::uimm16:
        case part_syntax::branch:
        case part_syntax::jump: return 63;
        case part_syntax::shift:
        case part_syntax::index:
        case part_syntax::flag: return 0;
        case part_syntax::scalar_reg:
        case part_syntax::cop0_reg:
        case part_syntax::vector_reg:
        case part_syntax::accumulator:
        case part_syntax::vector_offset:
        case part_syntax::base:
        case part_syntax::link: break;
    }
    return 31;
}

// The rules a part's value is read by (registers are names of their own
// tables, looked up by the token alone).
constexpr value_rules value_rules_of(part_syntax s) {
    switch (s) {
        case part_syntax::simm16: return {names_rule::first, 0, true, false, true};
        case part_syntax::uimm16: return {names_rule::first, 0, true, false};
        case part_syntax::branch:
        case part_syntax::jump: return {names_rule::first, 0, false, false};
        case part_syntax::shift: return {names_rule::none, 0, false, true};
        case part_syntax::index:
        case part_syntax::flag: return {names_rule::none, 10, false, true};
        case part_syntax::accumulator:
        case part_syntax::vector_offset:
        case part_syntax::scalar_reg:
        case part_syntax::cop0_reg:
        case part_syntax::vector_reg:
        case part_syntax::base:
        case part_syntax::link: break;
    }
    return {names_rule::none, 0, false, false};
}

}  // namespace rsp
