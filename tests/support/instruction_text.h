// Instruction lines written from the instruction table, for the tests, the
// benchmarks and the fuzz targets. For a row, every part of every operand
// (rsp_operands.h) gets a value from its range (`min`..`max`; the field
// holds value + `bias`) and is written as its `part_syntax` says: in this
// assembler's syntax and, for the parts GNU as has, in GNU as syntax. When no
// symbol stands among the operands, the line also carries the word it must
// assemble to: the row's match with each part's value in its field.
//
// Only this file knows how a part is written; a new operand kind whose parts
// have an existing syntax needs nothing here, a new syntax one case in
// `line_maker::draw` and, where GNU as has it, in `gnu_has`.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rsp_operands.h"
#include "rsp_ops.h"
#include "rsp_regs.h"
#include "rsp_word.h"

namespace testgen {

// ---- choices ---------------------------------------------------------------------

// Where the choices come from: `below(n)` gives a number from 0 to n - 1.
class chooser {
public:
    explicit chooser(std::function<uint64_t(uint64_t)> below) : below_(std::move(below)) {}

    uint64_t below(uint64_t n) { return n <= 1 ? 0 : below_(n) % n; }
    // lo..hi, both included.
    int64_t pick(int64_t lo, int64_t hi) { return lo + int64_t(below(uint64_t(hi - lo) + 1)); }
    bool chance(int percent) { return pick(0, 99) < percent; }
    template <class T>
    const T& one_of(const std::vector<T>& list) {
        return list[size_t(below(list.size()))];
    }

private:
    std::function<uint64_t(uint64_t)> below_;
};

// A chooser drawing from a random engine of 32 bits or more (std::mt19937).
template <class Engine>
chooser engine_chooser(Engine& engine) {
    return chooser([&engine](uint64_t n) {
        uint64_t v = uint64_t(engine());
        if (n > 0xFFFFFFFFull) v = v << 32 | uint64_t(engine());
        return v % n;
    });
}

// Choices drawn from a seeded engine, for the tests that print their seed.
struct seeded_chooser {
    std::mt19937 engine;
    chooser choose;
    explicit seeded_chooser(uint32_t seed) : engine(seed), choose(engine_chooser(engine)) {}
    seeded_chooser(const seeded_chooser&) = delete;
    seeded_chooser& operator=(const seeded_chooser&) = delete;
};

// ---- rows --------------------------------------------------------------------------

// The rows that close each group of the table: their line is the whole word
// as a comment, they have no mnemonic.
inline bool lists_whole_word(const rsp::op_row& row) {
    return !row.assembles() && std::string_view(row.mnemonic).substr(0, 2) == "//";
}

// The rows that satisfy `keep`, in table order.
template <class Keep>
std::vector<const rsp::op_row*> rows_where(Keep keep) {
    std::vector<const rsp::op_row*> out;
    for (const rsp::op_row& r : rsp::op_rows())
        if (keep(r)) out.push_back(&r);
    return out;
}

// The rows the assembler knows whose operands are exactly `kinds`.
inline std::vector<const rsp::op_row*> rows_with(std::initializer_list<rsp::operand> kinds) {
    return rows_where([&](const rsp::op_row& r) {
        if (!r.assembles() || r.ops.count != kinds.size()) return false;
        size_t i = 0;
        for (rsp::operand k : kinds)
            if (r.ops.kind[i++] != k) return false;
        return true;
    });
}

// Calls `f(part)` for every part of the row's operands, in source order.
template <class F>
void for_each_part(const rsp::op_row& row, F f) {
    for (uint8_t k = 0; k < row.ops.count; ++k) {
        const rsp::operand_kind& kind = rsp::kind_of(row.ops.kind[k]);
        for (uint8_t p = 0; p < kind.part_count; ++p) f(kind.part[p]);
    }
}

// Whether GNU as has a spelling for a part of this syntax.
constexpr bool gnu_has(rsp::part_syntax s) {
    using ps = rsp::part_syntax;
    switch (s) {
        case ps::scalar_reg:
        case ps::cop0_reg:
        case ps::shift:
        case ps::simm16:
        case ps::uimm16:
        case ps::branch:
        case ps::jump:
        case ps::base:
        case ps::link: return true;
        case ps::vector_reg:
        case ps::index:
        case ps::flag:
        case ps::accumulator:
        case ps::vector_offset: return false;
    }
    return false;
}

// Rows the assembler knows and GNU as can be given: every part has a GNU
// spelling (whether GNU as knows the mnemonic for a given -march is for GNU
// as to say).
inline bool gnu_writes(const rsp::op_row& row) {
    bool all = row.assembles();
    for_each_part(row, [&](const rsp::operand_part& p) { all = all && gnu_has(p.syntax); });
    return all;
}

// The bytes of one offset unit of a vector load or store: its access size,
// by the sub-operation in the row's selector.
inline int32_t offset_unit(const rsp::op_row& row) { return int32_t(1) << rsp::ls_shift(rsp::F_RD.get(row.match)); }

// The values a part may take in an instruction at `pc`. A jump reaches every
// target below 0x4000000, and from a delay slot at 0x4000000 or above every
// target of the slot's 256 MiB region: the whole field.
struct value_range {
    int64_t lo, hi;
};
inline value_range range_of(const rsp::operand_part& p, uint32_t pc) {
    if (p.syntax == rsp::part_syntax::jump && pc + 4u < rsp::JUMP_LOW_LIMIT)
        return {p.min, int64_t(rsp::JUMP_LOW_LIMIT >> 2) - 1};
    return {p.min, p.max};
}

// The bits a part's value puts into the word.
inline uint32_t field_bits(const rsp::operand_part& p, int64_t value) {
    return p.f.pack(uint32_t(int64_t(p.bias) + value));
}

// Values for every part of a row at once, for walks over the table: each
// part by its position among the row's parts (counted in source order).
//   top       the top of its range less the position: no register is 0 and
//             no two parts of a row are alike, so a part in the wrong field
//             shows;
//   bottom    the bottom of its range plus the position;
//   negative  parts that take negative values at -1 less the position (a
//             branch backwards, an offset below its base), the others as top.
enum class corner { top, bottom, negative };
inline constexpr corner CORNERS[] = {corner::top, corner::bottom, corner::negative};
inline const char* corner_name(corner c) {
    switch (c) {
        case corner::top: return "top";
        case corner::bottom: return "bottom";
        case corner::negative: return "negative";
    }
    return "?";
}
inline int64_t corner_value(const rsp::operand_part& p, uint32_t pc, corner c, int position) {
    const value_range r = range_of(p, pc);
    switch (c) {
        case corner::top: return r.hi - position;
        case corner::bottom: return r.lo + position;
        case corner::negative: return r.lo < 0 ? -1 - position : r.hi - position;
    }
    return r.lo;
}
// The word of `row` at `pc` with every part at `c`.
inline uint32_t corner_word(const rsp::op_row& row, uint32_t pc, corner c) {
    uint32_t w = row.match;
    int position = 0;
    for_each_part(row, [&](const rsp::operand_part& p) { w |= field_bits(p, corner_value(p, pc, c, position++)); });
    return w;
}

// The address a branch or jump at `pc` goes to for a part value.
inline uint32_t branch_address(uint32_t pc, int64_t offset) { return pc + 4u + uint32_t(offset) * 4u; }
inline uint32_t jump_address(uint32_t pc, int64_t field) {
    const uint32_t slot = pc + 4u;
    const uint32_t region = slot >= rsp::JUMP_LOW_LIMIT ? slot & rsp::JUMP_REGION_BITS : 0;
    return region | uint32_t(field) << 2;
}

// ---- lines -------------------------------------------------------------------------

struct text_rules {
    bool every_base = false;     // numbers also as "0X...", in octal and with a "+"; else decimal or "0x..."
    bool varied_commas = false;  // ", ", ",", " , ", " ," or ",\t" where the syntax lets space stand
    bool edges = false;          // half the numbers at an end of their range or one beyond it, and
                                 // some targets and vector offsets off their alignment
    int symbol_percent = 0;      // 16-bit immediates as %hi(...) or %lo(...) of line_names::symbol
    bool expressions = false;    // some numbers as short expressions of the same value ("v + k - k",
                                 // "v * 1", "(v ^ k) ^ k"); a vector offset never begins with "("
    bool gnu = false;            // GNU as's line too, with registers GNU as takes (gnu_takes)
    bool other_spellings = false;  // vector registers also as "$vN"/"$v0N", scalar loads and stores
                                   // also as "rt, offset(base)" with the offset signed
    bool vector_forms = false;  // elements also as the other toolchains write them ("[e3]", "[1q]",
                                // ".e3", ", e(3)", ", 3"), vector operations also with two operands
                                // (vs = vd), vector loads and stores also as "vt, offset, base"
};

// The names lines may use. An empty function, or an empty name: a number.
struct line_names {
    // Where a branch or a jump goes.
    std::function<std::string(rsp::part_syntax)> target;
    // What %hi(...) and %lo(...) hold: a symbol or a number.
    std::function<std::string()> symbol;
    // A constant as the line sees it: its name and value (an empty name:
    // none). Numbers written as expressions (text_rules::expressions) may
    // use it.
    std::function<std::pair<std::string, int64_t>()> constant;
    // A register name for register `number` of the kind that `syntax` reads
    // (scalar, base, vector), or an empty name.
    std::function<std::string(rsp::part_syntax syntax, int64_t number)> register_name;
};

// One part as drawn.
struct part_text {
    const rsp::operand_part* part = nullptr;
    int64_t value = 0;     // the part's value, unless `known` is false
    bool known = true;     // false: a symbol's (the assembler's to find)
    bool omitted = false;  // an optional part left out (its value is the default)
    bool valid = true;     // in range and aligned: the assembler takes it
    std::string text, gnu;
};

struct line {
    std::string text;  // this assembler's line
    std::string gnu;   // GNU as's line (text_rules::gnu)
    bool valid = true;  // every part in range and aligned: the assembler takes the line
    bool word_known = true;
    uint32_t word = 0;  // what `text` assembles to, when valid and word_known
};

// Register choices GNU as refuses where this assembler takes them: jalr's
// link register equal to the one it jumps to ("source and destination must
// be different"; without the link, ra), and ra as the register that GNU's
// linking branches test ("the source register must not be $31").
inline bool gnu_takes(const rsp::op_row& row, const std::vector<part_text>& parts) {
    const std::string_view m = row.mnemonic;
    const bool linking_branch = m == "bltzal" || m == "bgezal";
    for (const part_text& p : parts) {
        if (p.part->syntax == rsp::part_syntax::link)
            for (const part_text& q : parts)
                if (q.part->syntax == rsp::part_syntax::scalar_reg && q.value == p.value) return false;
        if (linking_branch && p.part->syntax == rsp::part_syntax::scalar_reg && p.value == rsp::REG_LINK)
            return false;
    }
    return true;
}

class line_maker {
public:
    line_maker(chooser& choose, text_rules rules, line_names names = {})
        : c_(choose), rules_(rules), names_(std::move(names)) {}

    // A line of `row` for the address `pc`; with `values`, part i (counted
    // over the row's parts in source order) takes values[i] and only its
    // spelling is drawn.
    line make(const rsp::op_row& row, uint32_t pc, const std::vector<int64_t>* values = nullptr) {
        std::vector<part_text> parts;
        for (int attempt = 0;; ++attempt) {
            parts.clear();
            for_each_part(row, [&](const rsp::operand_part& p) {
                parts.push_back(draw(p, row, pc, values ? &values->at(parts.size()) : nullptr));
            });
            if (!rules_.gnu || attempt == 100 || gnu_takes(row, parts)) break;
        }
        // Two operands where vs = vd (not vrndp, vrndn, vmacq: their vs is no register).
        const std::string_view m = row.mnemonic;
        if (rules_.vector_forms && parts.size() == 4 && parts[1].part->syntax == rsp::part_syntax::vector_reg &&
            parts[3].part->f.shift == rsp::F_EL.shift && m != "vrndp" && m != "vrndn" && m != "vmacq" &&
            c_.chance(20)) {
            parts[1].value = parts[0].value;
            parts[1].valid = parts[0].valid;
            parts[1].omitted = true;
        }
        line out;
        out.word = row.match;
        for (const part_text& p : parts) {
            out.valid = out.valid && p.valid;
            if (p.known) {
                out.word |= field_bits(*p.part, p.value);
            } else {
                out.word_known = false;
            }
        }
        out.text = row.mnemonic + own_operands(row, parts);
        if (rules_.gnu) out.gnu = row.mnemonic + gnu_operands(row, parts);
        return out;
    }

    // A line of a pseudo-instruction, or of another form of a row, for the
    // address `pc`, and the words it must assemble to (as GNU as writes
    // them, where it knows the form: `gnu` is empty where it does not).
    // Registers are written "$n"; a branch goes to `target`'s label and
    // address, or, without it, to a number near `pc`.
    struct pseudo_line {
        std::string text, gnu;
        std::vector<uint32_t> words;
    };
    pseudo_line make_pseudo(uint32_t pc, const std::function<std::pair<std::string, uint32_t>()>& target = {}) {
        const auto reg = [&] { return int32_t(c_.pick(0, 31)); };
        const auto r = [](int32_t n) { return "$" + std::to_string(n); };
        // A row's word from its parts' values, in source order.
        const auto word = [](std::string_view mnemonic, std::initializer_list<int64_t> values) {
            const rsp::op_row* row = nullptr;
            for (const rsp::op_row& x : rsp::op_rows())
                if (x.assembles() && mnemonic == x.mnemonic) row = &x;
            uint32_t w = row->match;
            const int64_t* v = values.begin();
            for_each_part(*row, [&](const rsp::operand_part& p) { w |= field_bits(p, *v++); });
            return w;
        };
        // A 32-bit value: an edge of the forms li chooses between, or any.
        const auto value32 = [&]() -> int64_t {
            static constexpr int64_t EDGES[] = {0,      1,       -1,         0x7FFF,     0x8000,     -0x8000,
                                                -0x8001, 0xFFFF, 0x10000,    0x10001,    0xFFFF8000, 0xFFFF7FFF,
                                                0xFFFF0000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12348000};
            switch (c_.pick(0, 3)) {
                case 0: return EDGES[c_.below(std::size(EDGES))];
                case 1: return c_.pick(-0x8000, 0xFFFF);
                case 2: return int64_t(c_.pick(0, 0xFFFF)) << 16;
                default: return c_.pick(INT32_MIN, UINT32_MAX);
            }
        };
        const auto branch = [&](std::string& text) -> int64_t {
            uint32_t to = pc + 4u + uint32_t(c_.pick(-8, 8)) * 4u;
            if (target) {
                const std::pair<std::string, uint32_t> t = target();
                text = t.first;
                to = t.second;
            } else {
                text = number(int32_t(to));  // the assembler reads a 32-bit number: the upper half as negative
            }
            return (int64_t(to) - int64_t(pc) - 4) / 4;
        };
        const auto pick = [&](std::initializer_list<const char*> list) { return list.begin()[c_.below(list.size())]; };
        pseudo_line out;
        const auto same = [&] { out.gnu = out.text; };
        const int32_t d = reg(), s = reg();
        switch (c_.pick(0, 12)) {
            case 0:
            case 1: {  // li and la of a number
                const int64_t v = value32();
                const uint32_t u = uint32_t(v);
                out.text = std::string(c_.chance(50) ? "li " : "la ") + r(d) + ", " + number(v);
                same();
                if (int32_t(u) >= -0x8000 && int32_t(u) <= 0x7FFF) out.words = {word("addiu", {d, 0, int32_t(u)})};
                else if (u <= 0xFFFF) out.words = {word("ori", {d, 0, u})};
                else if ((u & 0xFFFF) == 0) out.words = {word("lui", {d, u >> 16})};
                else out.words = {word("lui", {d, u >> 16}), word("ori", {d, d, u & 0xFFFF})};
                break;
            }
            case 2:
                out.text = "move " + r(d) + ", " + r(s);
                same();
                out.words = {word("or", {d, s, 0})};
                break;
            case 3: {
                std::string t;
                const int64_t off = branch(t);
                const char* m = pick({"b", "bal", "beqz", "bnez"});
                const std::string_view mv = m;
                out.text = std::string(m) + " " + (mv.size() > 3 ? r(s) + ", " : "") + t;
                same();
                out.words = {mv == "b"     ? word("beq", {0, 0, off})
                             : mv == "bal" ? word("bgezal", {0, off})
                                           : word(mv == "beqz" ? "beq" : "bne", {s, 0, off})};
                break;
            }
            case 4: {  // neg, negu, not, with the source left out or not
                const char* m = pick({"neg", "negu", "not"});
                const bool one = c_.chance(30);
                const int32_t src = one ? d : s;
                out.text = std::string(m) + " " + r(d) + (one ? "" : ", " + r(s));
                same();
                out.words = {std::string_view(m) == "not" ? word("nor", {d, src, 0})
                                                          : word(std::string_view(m) == "neg" ? "sub" : "subu", {d, 0, src})};
                break;
            }
            case 5: {  // addiu rt, imm
                const char* m = pick({"addi", "addiu", "slti", "sltiu", "andi", "ori", "xori"});
                const bool sign = m[1] == 'd' || m[1] == 'l';
                const int64_t v = sign ? c_.pick(-0x8000, 0x7FFF) : c_.pick(0, 0xFFFF);
                out.text = std::string(m) + " " + r(d) + ", " + number(v);
                same();
                out.words = {word(m, {d, d, v})};
                break;
            }
            case 6: {  // sll rd, sa
                const char* m = pick({"sll", "srl", "sra"});
                const int64_t v = c_.pick(0, 31);
                out.text = std::string(m) + " " + r(d) + ", " + number(v);
                same();
                out.words = {word(m, {d, d, v})};
                break;
            }
            case 7: {  // and rd, rt
                const char* m = pick({"add", "addu", "sub", "subu", "and", "or", "xor", "nor", "slt", "sltu"});
                out.text = std::string(m) + " " + r(d) + ", " + r(s);
                same();
                out.words = {word(m, {d, d, s})};
                break;
            }
            case 8:
            case 9: {  // add rd, [rs,] imm
                static constexpr struct {
                    const char *of, *row;
                    bool sign, negated;
                } IMMEDIATE[] = {{"add", "addi", true, false},  {"addu", "addiu", true, false},
                                 {"sub", "addi", true, true},   {"subu", "addiu", true, true},
                                 {"and", "andi", false, false}, {"or", "ori", false, false},
                                 {"xor", "xori", false, false}, {"slt", "slti", true, false},
                                 {"sltu", "sltiu", true, false}};
                const auto& i = IMMEDIATE[c_.below(std::size(IMMEDIATE))];
                const int64_t v = i.negated ? c_.pick(-0x7FFF, 0x8000) : i.sign ? c_.pick(-0x8000, 0x7FFF) : c_.pick(0, 0xFFFF);
                const bool two = c_.chance(30);
                const int32_t src = two ? d : s;
                out.text = std::string(i.of) + " " + r(d) + ", " + (two ? "" : r(s) + ", ") + number(v);
                same();
                out.words = {word(i.row, {d, src, i.negated ? -v : v})};
                break;
            }
            case 10: {  // subi rt, [rs,] imm (GNU as has no subi)
                const bool u = c_.chance(50), two = c_.chance(30);
                const int64_t v = c_.pick(-0x7FFF, 0x8000);
                const int32_t src = two ? d : s;
                out.text = std::string(u ? "subiu " : "subi ") + r(d) + ", " + (two ? "" : r(s) + ", ") + number(v);
                out.words = {word(u ? "addiu" : "addi", {d, src, -v})};
                break;
            }
            default: {  // lw rt, address
                const char* m = pick({"lb", "lh", "lw", "lbu", "lhu", "sb", "sh", "sw"});
                const int64_t v = c_.pick(-0x8000, 0x7FFF);
                out.text = std::string(m) + " " + r(d) + ", " + number(v);
                same();
                out.words = {word(m, {d, v & 0xFFFF, 0})};
                break;
            }
        }
        return out;
    }

    // A number as this assembler reads one with a base prefix.
    std::string number(int64_t v) {
        const uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        std::string sign = v < 0 ? "-" : "";
        char b[32];
        switch (rules_.every_base ? c_.pick(0, 3) : c_.pick(0, 1)) {
            case 0: std::snprintf(b, sizeof b, "%llu", (unsigned long long)m); break;
            case 1: std::snprintf(b, sizeof b, "0x%llx", (unsigned long long)m); break;
            case 2: std::snprintf(b, sizeof b, "0X%llX", (unsigned long long)m); break;
            default: std::snprintf(b, sizeof b, "0%llo", (unsigned long long)m); break;
        }
        if (rules_.every_base && v >= 0 && c_.chance(5)) sign = "+";
        return sign + b;
    }

    // A number, or (text_rules::expressions) now and then a short
    // expression that gives the same value; `parens`: it may begin with "(".
    std::string value_text(int64_t v, bool parens = true) {
        if (!rules_.expressions || !c_.chance(30)) return number(v);
        const int64_t k = c_.pick(1, 255);
        const auto op = [&](const char* o) { return c_.chance(50) ? std::string(o) : " " + std::string(o) + " "; };
        if (names_.constant && c_.chance(40)) {
            const auto [name, value] = names_.constant();
            if (!name.empty()) return number(v - value) + op("+") + name;
        }
        switch (c_.pick(0, parens ? 2 : 1)) {
            case 0: return number(v + k) + op("-") + number(k);
            case 1: return number(v) + op("*") + "1";
            default: return "(" + number(v ^ k) + op("^") + number(k) + ")";
        }
    }

private:
    int64_t value_in(value_range r) {
        if (rules_.edges && c_.chance(50)) {
            const int64_t edges[] = {r.lo - 1, r.lo, r.lo + 1, r.hi - 1, r.hi, r.hi + 1};
            return edges[c_.below(6)];
        }
        return c_.pick(r.lo, r.hi);
    }

    std::string scalar_name(int64_t v) {
        std::vector<const char*> names;
        for (const rsp::reg_name& r : rsp::SCALAR_REGS)
            if (r.num == v) names.push_back(r.name);
        if (names.empty()) return rsp::REG_NUMBER_PREFIX + std::to_string(v);
        switch (c_.pick(0, 3)) {
            case 0: return rsp::REG_NUMBER_PREFIX + std::to_string(v);
            case 1: return rsp::REG_NUMBER_PREFIX + std::string(c_.one_of(names));
            default: return c_.one_of(names);
        }
    }
    std::string cop0_name(int64_t v) {
        for (const rsp::reg_name& r : rsp::COP0_REGS)
            if (r.num == v && c_.chance(70)) return (c_.chance(50) ? "$" : "") + std::string(r.name);
        return rsp::REG_NUMBER_PREFIX + std::to_string(v);
    }
    std::string vector_name(int64_t v) {
        static const std::vector<std::string> prefixes = {std::string(rsp::VREG_PREFIX), "v",
                                                          std::string(1, rsp::REG_NUMBER_PREFIX)};
        if (rules_.other_spellings && c_.chance(25))
            return (v >= 0 && v < 10 && c_.chance(50) ? "$v0" : "$v") + std::to_string(v);
        return c_.one_of(prefixes) + std::to_string(v);
    }
    static std::string gnu_reg(int64_t v) { return rsp::REG_NUMBER_PREFIX + std::to_string(v); }

    part_text draw(const rsp::operand_part& p, const rsp::op_row& row, uint32_t pc, const int64_t* pinned) {
        using ps = rsp::part_syntax;
        part_text t;
        t.part = &p;
        const value_range r = range_of(p, pc);
        t.value = pinned ? *pinned : value_in(r);
        t.valid = t.value >= r.lo && t.value <= r.hi;
        // Bytes off a target's or an offset's alignment.
        const auto misalign = [&](int64_t unit) -> int64_t {
            if (!rules_.edges || unit <= 1 || !c_.chance(10)) return 0;
            t.valid = false;
            return c_.pick(1, unit - 1);
        };
        auto name_for = [&](ps s) { return names_.target ? names_.target(s) : std::string(); };
        // A register name where the names give one, now and then.
        const auto named_register = [&](ps s) {
            if (!names_.register_name || !c_.chance(30)) return;
            if (std::string name = names_.register_name(s, t.value); !name.empty()) t.text = name;
        };
        switch (p.syntax) {
            case ps::scalar_reg:
            case ps::base:
                t.text = scalar_name(t.value);
                t.gnu = gnu_reg(t.value);
                named_register(p.syntax);
                break;
            case ps::link:
                if (!pinned && c_.chance(50)) t.value = rsp::REG_LINK;
                t.omitted = t.value == rsp::REG_LINK && c_.chance(50);
                t.text = scalar_name(t.value);
                t.gnu = gnu_reg(t.value);
                break;
            case ps::cop0_reg:
                t.text = cop0_name(t.value);
                t.gnu = gnu_reg(t.value);
                break;
            case ps::vector_reg:
                t.text = vector_name(t.value);
                named_register(p.syntax);
                break;
            case ps::shift:
                t.text = value_text(t.value);
                t.gnu = std::to_string(t.value);
                break;
            case ps::simm16:
            case ps::uimm16:
                if (names_.symbol && c_.chance(rules_.symbol_percent)) {
                    t.text = t.gnu = (c_.chance(50) ? "%hi(" : "%lo(") + names_.symbol() + ")";
                    t.known = false;
                } else {
                    t.text = value_text(t.value);
                    t.gnu = std::to_string(t.value);
                }
                break;
            case ps::branch:
            case ps::jump:
                if (std::string name = name_for(p.syntax); !name.empty()) {
                    t.text = t.gnu = name;
                    t.known = false;
                } else {
                    const uint32_t to = uint32_t(
                        (p.syntax == ps::branch ? branch_address(pc, t.value) : jump_address(pc, t.value)) +
                        misalign(4));
                    // The assembler reads a 32-bit number: the upper half as negative.
                    t.text = value_text(int32_t(to));
                    t.gnu = std::to_string(int32_t(to));
                }
                break;
            case ps::index: t.text = "[" + std::to_string(t.value) + "]"; break;
            case ps::flag: t.text = std::string(rsp::FLAG_PREFIX) + std::to_string(t.value); break;
            case ps::accumulator:
                t.text = number(t.value);
                for (const rsp::reg_name& r : rsp::ACCUM_REGS)
                    if (r.num == t.value && c_.chance(50)) t.text = r.name;
                break;
            case ps::vector_offset: {
                const int64_t unit = offset_unit(row);
                t.text = value_text(t.value * unit + misalign(unit), false);
                break;
            }
        }
        return t;
    }

    // Between two operands (and between the offset and the base of a scalar
    // load or store); after "]" the comma comes at once.
    std::string comma(rsp::part_syntax after) {
        if (after == rsp::part_syntax::index) return rules_.varied_commas && c_.chance(50) ? "," : ", ";
        static const std::vector<std::string> forms = {", ", ",", " , ", " ,", ",\t"};
        return rules_.varied_commas ? c_.one_of(forms) : ", ";
    }

    // Another toolchain's spelling of the element `t` of `row`, as its field's
    // value means it there (see kovel(1)): a text after the register, or
    // (", ...") an operand of its own; "[N]" where no other says the value.
    std::string other_element(const rsp::op_row& row, const part_text& t) {
        const int64_t v = t.value, field = v + t.part->bias;
        const auto n = [](int64_t x) { return std::to_string(x); };
        std::vector<std::string> forms = {"[" + n(v) + "]"};
        const uint32_t shift = t.part->f.shift, sub = rsp::F_RD.get(row.match);
        if (shift == rsp::F_EL.shift) {  // an operation's element, or a single-lane source (8 + lane)
            forms.insert(forms.end(), {"[e" + n(field) + "]", ", " + n(field)});
            const bool lane = t.part->bias != 0;
            const char* spans[][3] = {{"[", "w]", ".e"}, {"[", "h]", ".h"}, {"[", "q]", ".q"}};
            for (int k = 0, base = 8; k < 3 && field >= 2; ++k, base /= 2)
                if (field >= base && (!lane || k == 0)) {
                    forms.insert(forms.end(), {spans[k][2] + n(field - base), ", e(" + n(field - base) +
                                                                                  (k == 0 ? ")" : k == 1 ? "h)" : "q)")});
                    if (!lane) forms.push_back(spans[k][0] + n(field - base) + spans[k][1]);
                    break;
                }
            if (field == 0) forms.insert(forms.end(), {"", ".v", ", e(v)"});
        } else if (shift == rsp::F_VS1.shift) {  // a single-lane destination: the raw field
            forms.insert(forms.end(), {"[e" + n(v) + "]", ", " + n(v)});
        } else if (shift == rsp::F_SA.shift && v % 2 == 0) {  // mtc2, mfc2: twice the byte index
            forms.insert(forms.end(), {"[e" + n(v / 2) + "]", ".b" + n(v / 2), ", " + n(v / 2)});
            if (v % 4 == 0) forms.insert(forms.end(), {".e" + n(v / 4), ", e(" + n(v / 4) + ")"});
        } else if (shift == rsp::F_DEL.shift) {  // a load's or store's byte
            const bool packed = sub == rsp::LS_PV || sub == rsp::LS_UV, plain = !packed && sub != rsp::LS_TV;
            forms.push_back("[e" + n(v) + "]");
            if (plain) forms.push_back(".b" + n(v));
            if (packed ? v <= 7 : v % 2 == 0) forms.push_back(".e" + n(packed ? v : v / 2));
        }
        return c_.one_of(forms);
    }

    std::string own_operands(const rsp::op_row& row, const std::vector<part_text>& parts) {
        std::string s;
        size_t i = 0;
        bool comma_load = false;  // a vector load's or store's "offset, base"
        const rsp::operand_part* last = nullptr;
        for (uint8_t k = 0; k < row.ops.count; ++k) {
            const rsp::operand_kind& kind = rsp::kind_of(row.ops.kind[k]);
            for (uint8_t p = 0; p < kind.part_count; ++p, ++i) {
                const part_text& t = parts[i];
                if (t.omitted) continue;
                const rsp::part_syntax syntax = t.part->syntax;
                if (!last) {
                    s += " ";
                } else if (syntax == rsp::part_syntax::base && last->syntax == rsp::part_syntax::vector_offset) {
                    s += comma_load ? ", " + t.text : "(" + t.text + ")";
                    last = t.part;
                    continue;
                } else if (syntax == rsp::part_syntax::index && rules_.vector_forms && t.valid && c_.chance(40)) {
                    s += other_element(row, t);
                    last = t.part;
                    continue;
                } else if (syntax != rsp::part_syntax::index) {
                    s += comma(last->syntax);
                }
                comma_load = comma_load || (syntax == rsp::part_syntax::vector_offset && rules_.vector_forms &&
                                            c_.chance(30));
                // A scalar load's known offset and its base as "offset(base)", the offset signed.
                if (rules_.other_spellings && syntax == rsp::part_syntax::uimm16 && p + 1 < kind.part_count &&
                    parts[i + 1].part->syntax == rsp::part_syntax::base && t.known && t.valid && c_.chance(40)) {
                    s += value_text(int16_t(uint16_t(t.value))) + "(" + parts[i + 1].text + ")";
                    last = parts[i + 1].part;
                    ++p;
                    ++i;
                    continue;
                }
                s += t.text;
                last = t.part;
            }
        }
        return s;
    }

    // GNU as: "offset(base)" with the offset signed, and jalr's link
    // register first.
    static std::string gnu_operands(const rsp::op_row& row, const std::vector<part_text>& parts) {
        std::vector<std::string> ops;
        size_t i = 0;
        for (uint8_t k = 0; k < row.ops.count; ++k) {
            const rsp::operand_kind& kind = rsp::kind_of(row.ops.kind[k]);
            const part_text& first = parts[i];
            if (kind.part_count == 2 && parts[i + 1].part->syntax == rsp::part_syntax::base) {
                const std::string offset = first.known ? std::to_string(int16_t(uint16_t(first.value))) : first.gnu;
                ops.push_back(offset + "(" + parts[i + 1].gnu + ")");
            } else if (first.part->syntax == rsp::part_syntax::link) {
                if (!first.omitted) ops.insert(ops.begin(), first.gnu);
            } else {
                ops.push_back(first.gnu);
            }
            i += kind.part_count;
        }
        std::string s;
        for (size_t n = 0; n < ops.size(); ++n) s += (n == 0 ? " " : ", ") + ops[n];
        return s;
    }

    chooser& c_;
    text_rules rules_;
    line_names names_;
};

}  // namespace testgen
