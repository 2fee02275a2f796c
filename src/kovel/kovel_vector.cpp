// Readers of the vector unit's operand parts: the vsaw selector, the
// offsets of vector loads and stores, and the other toolchains' spellings
// of the vector instructions (and vsar).
#include <array>
#include <iterator>

#include "kovel_operands.h"
#include "kovel_parts.h"
#include "kovel_scanner.h"
#include "rsp_regs.h"

namespace kovel {

int32_t other_vector_register_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    size_t used = text.size();
    int32_t r = within_limit(part, text) ? get_vec(text, used) : -1;
    if (r < 0 || used < text.size()) {
        if (const named_value* name = register_name_of(a, text)) {
            r = name->regs.vector;
            used = text.size();
        }
    }
    if (r < part.min || r > part.max) refuse_text(a, part.invalid, text);
    if (used < text.size()) warn_ignored(a, text, used);
    return r;
}

// The element of vsaw: the name of an accumulator slice ("ACCUM_H",
// "ACCUM_M", "ACCUM_L"; text after the name is not read), or a value in the
// field's range.
int32_t accumulator_value(assembler& a, const rsp::operand_part& part, std::string_view text) {
    if (!value_within_limit(part, text)) refuse_text(a, part.invalid, text);
    for (const rsp::reg_name& r : rsp::ACCUM_REGS) {
        const std::string_view name = r.name;
        if (text.substr(0, name.size()) == name) {
            if (name.size() < text.size()) warn_ignored(a, text, name.size());
            return r.num;
        }
    }
    const value_read v = evaluate(a, text, rsp::value_rules_of(part.syntax));
    report_failure(a, v, text);
    if (!v.found) refuse_text(a, part.invalid, text);
    if (v.value < part.min || v.value > part.max) refuse_text(a, part.range, text);
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return int32_t(v.value);
}

}  // namespace kovel

// ---- the other toolchains' spellings ----------------------------------------------
// Read where the encoder's own reading of a vector instruction fails or
// leaves text: the operands are cut at their commas and matched against the
// forms of GNU as with its RSP include file, armips and bass; a form that
// none of them has, or one that is this assembler's own, leaves the line to
// the encoder's messages.
namespace kovel {

namespace {

using rsp::operand_names::operand;

// How an element is written.
enum class spelling : uint8_t {
    none,    // not at all
    own,     // "[N]": the field, as this assembler reads it
    named,   // the element that a register name holds
    raw_e,   // "[eN]": the field (bass)
    lane_q,  // "[Nq]", "[Nh]", "[Nw]" (armips)
    lane_h,
    lane_w,
    dot_e,   // ".eN", ".hN", ".qN", ".bN", ".v" and "e(N)", "e(Nh)", "e(Nq)", "e(v)" (GNU as)
    dot_h,
    dot_q,
    dot_b,
    dot_v,
    number,  // an operand of its own: a number (GNU as)
    count
};

struct element_text {
    spelling how = spelling::none;
    int64_t n = 0;
    std::string_view text;  // as written
    bool name_holds = false;  // the register is a name that holds an element too
};

struct vector_operand {
    std::string_view reg;
    element_text el;
};

// Up to four operands, cut at the commas outside parentheses, each without
// the white space around it; false for an empty one or a fifth.
struct operand_texts {
    std::string_view t[4];
    size_t n = 0;
};
bool cut_operands(std::string_view ops, operand_texts& out) {
    for (size_t at = 0;;) {
        const size_t end = list_element_end(ops, at);
        const std::string_view one = drop_space_end(skip_space(ops.substr(at, end - at)));
        if (one.empty() || out.n == 4) return false;
        out.t[out.n++] = one;
        if (end >= ops.size()) return true;
        at = end + 1;
    }
}

// One to nine decimal digits, the whole text.
bool decimal(std::string_view t, int64_t& n) {
    if (t.empty() || t.size() > 9) return false;
    n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

// A whole text that is a value by the index rules (a number or an expression).
bool index_value(assembler& a, std::string_view t, int64_t& n) {
    if (t.empty()) return false;
    const value_read v = evaluate(a, t, rsp::value_rules_of(rsp::part_syntax::index));
    if (!v.found || v.fail != value_read::failure::none || v.end != t.size()) return false;
    n = v.value < INT32_MIN ? INT32_MIN : v.value > INT32_MAX ? INT32_MAX : v.value;
    return true;
}

bool is_vector_register(assembler& a, std::string_view t) {
    size_t used = 0;
    if (!t.empty() && get_vec(t, used) >= 0 && used == t.size() && !is_c_space(t[0])) return true;
    const named_value* name = register_name_of(a, t);
    return name && name->regs.vector >= 0;
}

// Where a ".eN", ".hN", ".qN", ".bN" or ".v" ends the text, or npos.
size_t suffix_at(std::string_view t) {
    if (t.size() > 2 && t.substr(t.size() - 2) == ".v") return t.size() - 2;
    size_t d = t.size();
    while (d > 0 && t[d - 1] >= '0' && t[d - 1] <= '9') --d;
    if (d == t.size() || d < 3 || t[d - 2] != '.') return std::string_view::npos;
    const char c = t[d - 1];
    return c == 'e' || c == 'h' || c == 'q' || c == 'b' ? d - 2 : std::string_view::npos;
}

// A vector register, with the element written after it, if any.
bool read_vector(assembler& a, std::string_view t, vector_operand& out) {
    size_t cut = t.find('[');
    if (cut == std::string_view::npos) cut = suffix_at(t);
    out.reg = t.substr(0, cut);
    if (!is_vector_register(a, out.reg)) return false;
    const named_value* name = register_name_of(a, out.reg);
    element_text& e = out.el;
    e.name_holds = name && name->regs.has_element;
    if (cut == std::string_view::npos) {
        if (e.name_holds) e = {spelling::named, name->regs.element, {}, true};
        return true;
    }
    e.text = t.substr(cut);
    if (e.text[0] == '.') {
        const char c = e.text[1];
        e.how = c == 'v' ? spelling::dot_v
                : c == 'e' ? spelling::dot_e
                : c == 'h' ? spelling::dot_h
                : c == 'q' ? spelling::dot_q
                           : spelling::dot_b;
        return e.how == spelling::dot_v || decimal(e.text.substr(2), e.n);
    }
    if (e.text.back() != ']') return false;
    const std::string_view in = drop_space_end(skip_space(e.text.substr(1, e.text.size() - 2)));
    const char last = in.empty() ? '\0' : in.back();
    if ((last == 'q' || last == 'h' || last == 'w') && decimal(in.substr(0, in.size() - 1), e.n)) {
        e.how = last == 'q' ? spelling::lane_q : last == 'h' ? spelling::lane_h : spelling::lane_w;
        return true;
    }
    if (!in.empty() && in[0] == 'e') {
        e.how = spelling::raw_e;
        return index_value(a, in.substr(1), e.n);
    }
    e.how = spelling::own;
    return index_value(a, in, e.n);
}

// An element written as an operand of its own: "e(N)", "e(Nq)", "e(Nh)",
// "e(v)", or a number.
bool read_element(assembler& a, std::string_view t, element_text& out) {
    out.text = t;
    if (t.size() > 3 && t[0] == 'e' && t[1] == '(' && t.back() == ')') {
        const std::string_view in = drop_space_end(skip_space(t.substr(2, t.size() - 3)));
        if (in == "v") {
            out.how = spelling::dot_v;
            return true;
        }
        const char last = in.empty() ? '\0' : in.back();
        out.how = last == 'q' ? spelling::dot_q : last == 'h' ? spelling::dot_h : spelling::dot_e;
        return decimal(out.how == spelling::dot_e ? in : in.substr(0, in.size() - 1), out.n);
    }
    out.how = spelling::number;
    return index_value(a, t, out.n);
}

// What an element means where it stands: the field is n * mul + add for n
// from lo to hi; no rule (hi < 0) where the spelling has no meaning.
enum class element_use : uint8_t { operation, lane_dest, lane_source, move, load, load_packed, load_transposed, count };
struct element_rule {
    int8_t lo = 0, hi = -1, mul = 1, add = 0;
};
using rule_row = std::array<element_rule, size_t(spelling::count)>;
constexpr rule_row rules_of(element_rule raw_e, element_rule q, element_rule h, element_rule w, element_rule e,
                            element_rule eh, element_rule eq, element_rule b, element_rule v, element_rule number) {
    rule_row r{};
    r[size_t(spelling::raw_e)] = raw_e;
    r[size_t(spelling::lane_q)] = q;
    r[size_t(spelling::lane_h)] = h;
    r[size_t(spelling::lane_w)] = w;
    r[size_t(spelling::dot_e)] = e;
    r[size_t(spelling::dot_h)] = eh;
    r[size_t(spelling::dot_q)] = eq;
    r[size_t(spelling::dot_b)] = b;
    r[size_t(spelling::dot_v)] = v;
    r[size_t(spelling::number)] = number;
    return r;
}
constexpr element_rule NO{};
constexpr element_rule raw(int8_t hi, int8_t mul = 1) { return {0, hi, mul, 0}; }
constexpr element_rule from(int8_t hi, int8_t add) { return {0, hi, 1, add}; }
//                 [eN]        [Nq]        [Nh]        [Nw]        .eN         .hN         .qN         .bN          .v          number
constexpr std::array<rule_row, size_t(element_use::count)> ELEMENT_RULES = {
    rules_of(raw(15),    from(1, 2), from(3, 4), from(7, 8), from(7, 8), from(3, 4), from(1, 2), NO,         raw(0),     raw(15)),
    rules_of(raw(31),    NO,         NO,         NO,         from(7, 8), NO,         NO,         NO,         NO,         raw(31)),
    rules_of(raw(15),    NO,         NO,         NO,         from(7, 8), NO,         NO,         NO,         NO,         raw(15)),
    rules_of(raw(15, 2), NO,         NO,         NO,         raw(7, 4),  NO,         NO,         raw(15, 2), NO,         raw(15, 2)),
    rules_of(raw(15),    NO,         NO,         NO,         raw(7, 2),  NO,         NO,         raw(15),    NO,         raw(15)),
    rules_of(raw(15),    NO,         NO,         NO,         raw(7),     NO,         NO,         NO,         NO,         raw(15)),
    rules_of(raw(15),    NO,         NO,         NO,         raw(7, 2),  NO,         NO,         NO,         NO,         raw(15)),
};

// The field of an element; `own` is the part that reads "[N]" here.
int32_t element_field(assembler& a, const opdesc& row, element_use use, const element_text& e,
                      const rsp::operand_part& own) {
    if (e.how == spelling::own || e.how == spelling::named)
        return number_value(a, own, int32_t(e.n)) + int32_t(own.bias);
    if (e.how == spelling::none) return 0;
    const element_rule r = ELEMENT_RULES[size_t(use)][size_t(e.how)];
    if (r.hi < 0)
        ERROR(a, "Element `%.*s' has no meaning on `%s'", int(e.text.size()), e.text.data(), row.name);
    if (e.n < r.lo || e.n > r.hi)
        ERROR(a, "Element `%.*s' out of valid range (%d - %d)", int(e.text.size()), e.text.data(), r.lo, r.hi);
    return int32_t(e.n) * r.mul + r.add;
}

const rsp::operand_part& part_of(operand k, int i) { return rsp::kind_of(k).part[i]; }

// A vector register that reads no element, and one that does.
int32_t plain_register(assembler& a, std::string_view text) {
    if (!a.constants.empty()) check_no_element(a, text, false);
    return vector_register_value(a, part_of(operand::vd, 0), text);
}
int32_t element_register(assembler& a, const vector_operand& v) {
    if (v.el.name_holds && v.el.how != spelling::named) check_no_element(a, v.reg, true);
    return vector_register_value(a, part_of(operand::vd, 0), v.reg);
}

bool own_element(const element_text& e) { return e.how == spelling::own || e.how == spelling::named; }
// armips' "[Nq]", "[Nh]", "[Nw]": where this assembler's own reading took
// the number and left the letter, the only spelling read instead.
bool lane_letter(const element_text& e) {
    return e.how == spelling::lane_q || e.how == spelling::lane_h || e.how == spelling::lane_w;
}

// The computational operations: "vd, vs, vt" with the element written after
// vt or as a fourth operand, or missing (0); "vd, vt" likewise, vs = vd.
bool operation_form(assembler& a, const opdesc& row, const operand_texts& o, bool read_all, uint32_t& word,
                    bool slice = false) {
    vector_operand d, s, t;
    element_text e;
    bool two = false;
    if (o.n < 2 || !read_vector(a, o.t[0], d) || d.el.how != spelling::none || !read_vector(a, o.t[1], s)) return false;
    if (o.n == 2) {
        two = true;
        t = s;
    } else if (s.el.how == spelling::none && read_vector(a, o.t[2], t)) {
        if (o.n == 4 && (t.el.how != spelling::none || !read_element(a, o.t[3], t.el))) return false;
        if (o.n == 3 && own_element(t.el) && !slice) return false;  // this assembler's own form
    } else if (o.n == 3 && read_element(a, o.t[2], e)) {
        two = true;
        if (s.el.how != spelling::none) return false;
        t = s;
        t.el = e;
    } else {
        return false;
    }
    if (read_all && (two || o.n != 3 || !lane_letter(t.el))) return false;
    const uint32_t fn = rsp::F_FUNCT.get(row.match);
    if (two && !slice && (fn == rsp::VF_VRNDP || fn == rsp::VF_VRNDN || fn == rsp::VF_VMACQ))
        ERROR(a, "`%s' has no two-operand form here (the other toolchains read it differently): write vd, vs, vt",
              row.name);
    const int32_t vd = plain_register(a, d.reg);
    const int32_t vs = two ? vd : plain_register(a, s.reg);
    const int32_t vt = element_register(a, t);
    int32_t el = element_field(a, row, element_use::operation, t.el, part_of(operand::vt_elem, 1));
    if (slice && (el < int32_t(rsp::EL_ACCUM_H) || el > int32_t(rsp::EL_ACCUM_L))) {
        const std::string_view quoted = o.t[o.n - 1];
        ERROR(a, "`%.*s' names no accumulator slice: write 8, 9 or 10 (COP2_ACC_HI, COP2_ACC_MD, COP2_ACC_LO)",
              int(quoted.size()), quoted.data());
    }
    word = row.match | rsp::F_VD.pack(uint32_t(vd)) | rsp::F_VS1.pack(uint32_t(vs)) |
           rsp::F_VS2.pack(uint32_t(vt)) | rsp::F_EL.pack(uint32_t(el));
    return true;
}

// The single-lane operations: "vd<de>, vt<e>", each element written after
// its register or as an operand of its own; both are required.
bool lane_form(assembler& a, const opdesc& row, const operand_texts& o, bool read_all, uint32_t& word) {
    vector_operand d, t;
    size_t i = 0;
    const auto one = [&](vector_operand& v) {
        if (i >= o.n || !read_vector(a, o.t[i++], v)) return false;
        if (v.el.how != spelling::none) return true;
        return i < o.n && read_element(a, o.t[i++], v.el);
    };
    if (!one(d) || !one(t) || i != o.n || (own_element(d.el) && own_element(t.el) && o.n == 2)) return false;
    if (read_all && (o.n != 2 || !(lane_letter(d.el) || lane_letter(t.el)))) return false;
    const int32_t vd = element_register(a, d);
    const int32_t vt = element_register(a, t);
    const int32_t de = element_field(a, row, element_use::lane_dest, d.el, part_of(operand::vd_lane, 1));
    const int32_t e = element_field(a, row, element_use::lane_source, t.el, part_of(operand::vt_lane, 1));
    word = row.match | rsp::F_VD.pack(uint32_t(vd)) | rsp::F_VS1.pack(uint32_t(de)) |
           rsp::F_VS2.pack(uint32_t(vt)) | rsp::F_EL.pack(uint32_t(e));
    return true;
}

// mtc2 and mfc2: "rt, vd<e>", the element written after the register or
// as a third operand; the element is a byte of the register.
bool move_form(assembler& a, const opdesc& row, const operand_texts& o, bool read_all, uint32_t& word) {
    vector_operand v;
    if (o.n < 2 || o.n > 3 || !read_vector(a, o.t[1], v)) return false;
    if (o.n == 3 ? v.el.how != spelling::none || !read_element(a, o.t[2], v.el)
                 : v.el.how == spelling::none || own_element(v.el))
        return false;
    if (read_all && (o.n != 2 || !lane_letter(v.el))) return false;
    const int32_t rt = scalar_register_value(a, part_of(operand::rt, 0), o.t[0]);
    const int32_t vr = element_register(a, v);
    const int32_t sa = element_field(a, row, element_use::move, v.el, part_of(operand::vreg_index, 1));
    word = row.match | rsp::F_RT.pack(uint32_t(rt)) | rsp::F_RD.pack(uint32_t(vr)) | rsp::F_SA.pack(uint32_t(sa));
    return true;
}

// The loads and stores: "vt<e>, offset(base)" with another toolchain's
// element, and the GNU as include file's "vt<e>, offset, base" and "vt, e,
// offset, base" (no element: 0); the offset is in bytes.
bool load_form(assembler& a, const opdesc& row, const operand_texts& o, uint32_t& word) {
    vector_operand v;
    if (o.n < 2 || !read_vector(a, o.t[0], v)) return false;
    std::string_view offset, base;
    if (o.n == 2) {
        const std::string_view t = o.t[1];
        const size_t open = t.rfind('(');
        if (v.el.how == spelling::none || own_element(v.el) || t.back() != ')' || open == std::string_view::npos)
            return false;
        offset = drop_space_end(t.substr(0, open));
        base = drop_space_end(skip_space(t.substr(open + 1, t.size() - open - 2)));
        if (offset.empty() || base.empty()) return false;
    } else {
        if (o.n == 4 && (v.el.how != spelling::none || !read_element(a, o.t[1], v.el))) return false;
        offset = o.t[o.n - 2];
        base = o.t[o.n - 1];
    }
    const uint32_t sub = rsp::F_RD.get(row.match);
    const element_use use = sub == rsp::LS_PV || sub == rsp::LS_UV ? element_use::load_packed
                            : sub == rsp::LS_TV                   ? element_use::load_transposed
                                                                  : element_use::load;
    const int32_t vt = element_register(a, v);
    const int32_t e = element_field(a, row, use, v.el, part_of(operand::vt_index, 1));
    const int32_t off = vector_offset_value(a, part_of(operand::voffset_base, 0), offset, row.unit_shift);
    const int32_t rs = scalar_register_value(a, part_of(operand::voffset_base, 1), base);
    word = row.match | rsp::F_RT.pack(uint32_t(vt)) | rsp::F_DEL.pack(uint32_t(e)) |
           rsp::F_OFFSET.pack(uint32_t(off)) | rsp::F_RS.pack(uint32_t(rs));
    return true;
}

}  // namespace

bool other_vector_spelling(assembler& a, const opdesc& row, vector_class c, std::string_view operands,
                           bool read_all, uint32_t& word) {
    operand_texts o;
    if (!cut_operands(operands, o)) return false;
    switch (c) {
        case vector_class::operation: return operation_form(a, row, o, read_all, word);
        case vector_class::lane: return lane_form(a, row, o, read_all, word);
        case vector_class::move: return move_form(a, row, o, read_all, word);
        case vector_class::load: return !read_all && load_form(a, row, o, word);
        case vector_class::none: break;
    }
    return false;
}

// vsar, the other toolchains' name of vsaw: "vd, slice" (COP2_ACC_HI,
// COP2_ACC_MD, COP2_ACC_LO, vsaw's names, or 8, 9, 10), or "vd, vs, vt<e>"
// and "vd, vt<e>" with a slice's element, which write vs and vt too.
uint32_t encode_vsar(assembler& a, const opdesc& row, std::string_view operands) {
    operand_texts o;
    const bool cut = cut_operands(operands, o);
    if (o.n < 2) CHECK_MISSING(a, 2, int(o.n));
    uint32_t word;
    if (cut && operation_form(a, row, o, false, word, true)) return word;
    vector_operand second;
    if (!cut || o.n != 2 || read_vector(a, o.t[1], second)) {
        // Three vector registers where one is not: its message.
        for (size_t i = 0; i < o.n && i < 3; ++i) {
            vector_operand v;
            if (!read_vector(a, o.t[i], v)) vector_register_value(a, part_of(operand::vd, 0), o.t[i]);
        }
        ERROR(a, "Unrecognized vsar operands `%.*s'", int(operands.size()), operands.data());
    }
    const int32_t vd = plain_register(a, o.t[0]);
    static constexpr std::string_view SLICES[] = {"COP2_ACC_HI", "COP2_ACC_MD", "COP2_ACC_LO"};
    int64_t el = -1;
    for (size_t i = 0; i < std::size(SLICES); ++i)
        if (o.t[1] == SLICES[i] || o.t[1] == rsp::ACCUM_REGS[i].name) el = rsp::ACCUM_REGS[i].num;
    if (el < 0 && (!index_value(a, o.t[1], el) || el < int64_t(rsp::EL_ACCUM_H) || el > int64_t(rsp::EL_ACCUM_L)))
        refuse_text(a, part_of(operand::accum, 0).range, o.t[1]);
    return row.match | rsp::F_VD.pack(uint32_t(vd)) | rsp::F_EL.pack(uint32_t(el));
}

}  // namespace kovel
