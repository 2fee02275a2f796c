// The encoder of every row, by the row's operand shape: the operand text is
// read part by part as the shape's plan says, the number of parts read is
// checked, and each part is checked in the shape's order and ORed into the
// row's match in its field. The compiler makes one encoder of each shape
// from the plan (the shapes are constants of the table), so that no row
// pays for reading the plan. Where the reading of a vector instruction
// fails or leaves text, its operands are read once more as the other
// toolchains write them (kovel_vector.cpp); a line in this assembler's own
// syntax never gets there.
#include <utility>

#include "kovel_operands.h"
#include "kovel_parts.h"
#include "kovel_pseudo.h"
#include "kovel_scanner.h"
#include "kovel_shapes.h"
#include "rsp_regs.h"

namespace kovel {

namespace {

using rsp::part_syntax;

// A number within the pattern, read by the part's rules: an expression,
// whose errors stop the run at once; no value is a part that is not there.
[[gnu::always_inline]] inline bool pattern_number(assembler& a, operand_scanner& s, const rsp::value_rules& rules,
                                                  int32_t& out) {
    if (!s.ok()) return false;
    const std::string_view rest = s.rest();
    const value_read v = evaluate(a, rest, rules);
    if (v.fail > value_read::failure::no_value) report_failure(a, v, rest.substr(0, v.end));
    if (!v.found) return s.fail();
    s.skip(v.end);
    // A single number is in 32 bits already; an expression's result is clamped.
    out = !v.computed ? int32_t(v.value)
                      : int32_t(v.value < INT32_MIN ? INT32_MIN : v.value > INT32_MAX ? INT32_MAX : v.value);
    return true;
}

// The commonest index at once: one or two decimal digits and "]" (the
// number that the evaluator reads there by the index's rules).
[[gnu::always_inline]] inline bool quick_index(operand_scanner& s, int32_t& out) {
    const std::string_view rest = s.rest();
    if (rest.size() < 2) return false;
    const unsigned d0 = unsigned(uint8_t(rest[0])) - unsigned('0'), d1 = unsigned(uint8_t(rest[1])) - unsigned('0');
    if (d0 >= 10) return false;
    if (rest[1] == ']') {
        s.skip(1);
        return out = int32_t(d0), true;
    }
    if (d1 < 10 && rest.size() >= 3 && rest[2] == ']') {
        s.skip(2);
        return out = int32_t(d0 * 10 + d1), true;
    }
    return false;
}

// Whether a part's text is a token read as a value.
constexpr bool read_as_value(part_syntax s) {
    switch (s) {
        case part_syntax::simm16:
        case part_syntax::uimm16:
        case part_syntax::branch:
        case part_syntax::jump:
        case part_syntax::accumulator:
        case part_syntax::vector_offset: return true;
        default: return false;
    }
}

// Where the expression of a value whose token `rest` begins with ends, when
// it runs on past the token ("4 * 4"): up to the end of the token that it
// ends in; else the token's end. An offset before "(base)" ends there: an
// expression that runs into the base is the offset's token alone.
size_t value_extent(assembler& a, std::string_view rest, size_t token, const rsp::value_rules& rules, char stop) {
    const value_read v = evaluate(a, rest, rules, token);
    if (v.end <= token) return token;
    size_t e = v.end;
    if (stop == '(') {
        while (e < rest.size() && is_c_space(rest[e])) ++e;
        if (e >= rest.size() || rest[e] != '(') return token;
        e = v.end;
    }
    while (e < rest.size() && !is_token_end(rest[e]) && rest[e] != stop) ++e;
    return e;
}

// A value's token, and the rest of its expression where white space follows
// the token; the reader evaluates the text.
template <part_syntax Syntax>
[[gnu::always_inline]] inline bool value_token(assembler& a, operand_scanner& s, const rsp::operand_part& part,
                                               char stop, part_input& in) {
    const std::string_view rest = s.rest();
    if (!s.token(in.text, stop)) return false;
    size_t j = in.text.size();
    if (j >= rest.size() || !is_c_space(rest[j])) return true;
    while (j < rest.size() && is_c_space(rest[j])) ++j;
    if (j < rest.size() && rest[j] != ',' && value_within_limit(part, in.text)) {
        const size_t e = value_extent(a, rest, in.text.size(), rsp::value_rules_of(Syntax), stop);
        s.skip(e - in.text.size());
        in.text = rest.substr(0, e);
    }
    return true;
}

// The element of a vector register written without "[": the element of
// the register name it is, if that name holds one.
[[gnu::cold]] bool named_element(assembler& a, operand_scanner& s, const part_input& vector, part_input& in) {
    const named_value* name = s.ok() ? register_name_of(a, vector.text) : nullptr;
    if (!name || !name->regs.has_element) return s.fail();
    in.number = name->regs.element;
    in.from_name = true;
    return true;
}
// A flag written as a register name.
[[gnu::cold]] bool named_flag(assembler& a, operand_scanner& s, part_input& in) {
    std::string_view token;
    operand_scanner peek = s;
    if (!peek.token(token)) return false;
    const named_value* name = register_name_of(a, token);
    if (!name || !name->regs.has_flag) return false;
    s.skip(token.size());
    in.number = name->regs.flag;
    return true;
}

// The offset of "offset(base)": its token ran on into the base, and ends
// where the expression does, before the "(".
[[gnu::cold]] void offset_before_base(assembler& a, operand_scanner& s, part_input& in) {
    // "(base)" alone: offset 0.
    if (in.text[0] == '(' && in.text.back() == ')' &&
        get_reg(drop_space_end(skip_space(in.text.substr(1, in.text.size() - 2)))) >= 0) {
        s.give_back(in.text.size());
        in.text = "0";
        return;
    }
    const value_read v = evaluate(a, in.text, rsp::value_rules_of(part_syntax::simm16));
    size_t e = v.end;
    while (e < in.text.size() && is_c_space(in.text[e])) ++e;
    if (v.end == 0 || e >= in.text.size() || in.text[e] != '(') return;
    s.give_back(in.text.size() - e);
    in.text = drop_space_end(in.text.substr(0, e));
}

// The ")" after a scalar load's "(base": missing, it gets a warning.
[[gnu::cold]] void base_closed(assembler& a, operand_scanner& s) {
    s.space();
    if (s.at(')')) return s.skip(1);
    if (s.ok()) warn_missing(a, ')', s.rest(), 0);
}

// Part K of shape S, with what stands before it (the parts before it in
// `in`).
template <size_t S, size_t K>
[[gnu::always_inline]] inline bool scan_part(assembler& a, operand_scanner& s, part_input* parts) {
    constexpr part_plan plan = SHAPES[S].plan[K];
    constexpr part_syntax syntax = plan.part->syntax;
    part_input& in = parts[K];
    if constexpr (plan.lead == part_lead::comma) {
        if (!s.comma()) return false;
    } else if constexpr (plan.lead == part_lead::index_end) {
        // After an element that a register name gave, no "]" is written.
        if (parts[K - 1].from_name) [[unlikely]] {
            if (!s.comma()) return false;
        } else if (!s.literal(']') || !s.literal(',') || !s.space().ok()) {
            return false;
        }
    } else if constexpr (plan.lead == part_lead::bracket) {
        if (!s.at('[')) [[unlikely]]
            return a.constants.empty() ? s.fail() : named_element(a, s, parts[K - 1], in);
        s.skip(1);
        if (!a.constants.empty()) [[unlikely]]
            check_no_element(a, parts[K - 1].text, true);
    } else if constexpr (plan.lead == part_lead::paren) {
        if (!s.literal('(')) return false;
    } else if constexpr (plan.lead == part_lead::comma_or_paren) {
        if (s.space().at('(')) [[unlikely]] {
            s.skip(1);
            in.in_parens = true;
            parts[K - 1].signed_offset = true;
            if (!s.space().token(in.text, plan.stop)) return false;
            base_closed(a, s);
            return true;
        }
        if (!s.literal(',') || !s.space().ok()) return false;
    }
    if constexpr (syntax == part_syntax::flag) {
        if (!a.constants.empty() && named_flag(a, s, in)) [[unlikely]]
            return true;
        if (!s.literal(rsp::FLAG_PREFIX)) return false;
    }
    if constexpr (syntax == part_syntax::index) {
        return quick_index(s, in.number) || pattern_number(a, s, rsp::value_rules_of(syntax), in.number);
    } else if constexpr (rsp::token_max(syntax) == 0) {
        return pattern_number(a, s, rsp::value_rules_of(syntax), in.number);
    } else if constexpr (read_as_value(syntax) && K + 1 < SHAPES[S].part_count &&
                         SHAPES[S].plan[K + 1].lead == part_lead::comma_or_paren) {
        if (!value_token<syntax>(a, s, *plan.part, plan.stop, in)) return false;
        if (s.consumed_holds('(', in.text.size())) [[unlikely]]
            offset_before_base(a, s, in);
        return true;
    } else if constexpr (read_as_value(syntax)) {
        return value_token<syntax>(a, s, *plan.part, plan.stop, in);
    } else if constexpr (syntax == part_syntax::vector_reg &&
                         !(K + 1 < SHAPES[S].part_count && SHAPES[S].plan[K + 1].lead == part_lead::bracket)) {
        if (!s.token(in.text, plan.stop)) return false;
        if (!a.constants.empty()) [[unlikely]]
            check_no_element(a, in.text, false);
        return true;
    } else {
        return s.token(in.text, plan.stop);
    }
}

// How many parts of shape S the operand text holds, read in source order
// up to the first that is not there; `read` is where the last of them ends
// (where every part must be there, it is only needed when all are).
template <size_t S, size_t... K>
[[gnu::always_inline]] inline uint8_t scan_parts(assembler& a, operand_scanner& s, part_input* in, size_t& read,
                                                 std::index_sequence<K...>) {
    uint8_t has = 0;
    if constexpr (SHAPES[S].required == SHAPES[S].part_count) {
        (void)((scan_part<S, K>(a, s, in) && (++has, true)) && ...);
        read = s.position();
    } else {
        (void)((scan_part<S, K>(a, s, in) && (++has, read = s.position(), true)) && ...);
    }
    return has;
}

// The text after the parts of shape S that were read (from `read`): the "]"
// after a last index and the ")" after a base, when they are missing, and
// anything else, get a warning; nothing of it is read.
template <size_t S>
[[gnu::always_inline]] inline void unread_text(assembler& a, std::string_view operands, size_t read, uint8_t has,
                                               const part_input* in) {
    constexpr uint8_t count = SHAPES[S].part_count;
    if constexpr (count > 0) {
        constexpr part_plan last = SHAPES[S].plan[count - 1];
        constexpr char closing = last.part->syntax == rsp::part_syntax::index ? ']'
                                 : last.lead == part_lead::paren              ? ')'
                                                                              : '\0';
        // An element that a register name gave has no "]" after it.
        if constexpr (closing != '\0') if (!(closing == ']' && has == count && in[count - 1].from_name)) {
            if (read + 1 == operands.size() && operands[read] == closing) return;
            if (has == count) {
                size_t i = read;
                while (i < operands.size() && is_c_space(operands[i])) ++i;
                if (i < operands.size() && operands[i] == closing)
                    read = i + 1;
                else if (operands.find(closing, read) == std::string_view::npos)
                    warn_missing(a, closing, operands, read);
            }
        }
    }
    while (read < operands.size() && is_c_space(operands[read])) ++read;
    if (read < operands.size()) warn_ignored(a, operands, read);
}

// Whether the operands of shape S are these kinds.
template <size_t S, class... K>
constexpr bool shape_is(K... kinds) {
    const rsp::operand_list& o = SHAPES[S].ops;
    size_t i = 0;
    return o.count == sizeof...(K) && ((o.kind[i++] == kinds) && ...);
}
// The register of part K of shape S may be written as an immediate
// instead (`add t0, t1, 4`, `beq t0, 5, target`): another form of the row.
template <size_t S, size_t K>
constexpr bool register_or_immediate() {
    using namespace rsp::operand_names;
    return (K == 2 && shape_is<S>(rd, rs, rt)) || (K == 1 && shape_is<S>(rs, rt, branch));
}
// The rows of shape S have other forms with two operands.
template <size_t S>
constexpr bool two_operand_forms() {
    using namespace rsp::operand_names;
    return shape_is<S>(rd, rs, rt) || shape_is<S>(rt, rs, simm16) || shape_is<S>(rt, rs, uimm16) ||
           shape_is<S>(rd, rt, sa) || shape_is<S>(rt, offset_base);
}

// The field of part K of shape S.
template <size_t S, size_t K>
[[gnu::always_inline]] inline uint32_t field_of(assembler& a, const opdesc& row, const part_input& in) {
    constexpr const rsp::operand_part* p = SHAPES[S].plan[K].part;
    if constexpr (register_or_immediate<S, K>()) {
        const int k = within_limit(*p, in.text) ? SCALAR_SPELLINGS.find(in.text.data(), in.text.size()) : -1;
        const int32_t r = k >= 0 ? SCALAR_SPELLING_NUMBERS[k] : register_or_other_form(a, *p, in.text);
        return p->f.pack(uint32_t(r) + p->bias);
    }
    return p->f.pack(uint32_t(part_value(a, *p, in, row.unit_shift)) + p->bias);
}

// The parts' fields, checked in the shape's order.
template <size_t S, size_t... I>
[[gnu::always_inline]] inline uint32_t fields(assembler& a, const opdesc& row, const part_input* in,
                                              std::index_sequence<I...>) {
    uint32_t word = 0;
    ((word |= field_of<S, SHAPES[S].order[I]>(a, row, in[SHAPES[S].order[I]])), ...);
    return word;
}

// The class of a vector shape, whose operands other toolchains also spell
// their own ways.
constexpr vector_class class_of(const operand_shape& d) {
    using namespace rsp::operand_names;
    if (d.ops.count == 3 && d.ops.kind[2] == vt_elem) return vector_class::operation;
    if (d.ops.count == 2 && d.ops.kind[0] == vd_lane) return vector_class::lane;
    if (d.ops.count == 2 && d.ops.kind[1] == vreg_index) return vector_class::move;
    if (d.ops.count == 2 && d.ops.kind[0] == vt_index) return vector_class::load;
    return vector_class::none;
}

// Whether the text after the parts of shape S that were read (from `read`)
// is only the closing "]" or ")" of the last part, where one closes it, and
// white space.
template <size_t S>
[[gnu::always_inline]] inline bool closed_at_end(std::string_view operands, size_t read, const part_input* in) {
    constexpr uint8_t count = SHAPES[S].part_count;
    constexpr part_plan last = SHAPES[S].plan[count - 1];
    constexpr char closing = last.part->syntax == rsp::part_syntax::index ? ']'
                             : last.lead == part_lead::paren              ? ')'
                                                                          : '\0';
    if (closing != '\0' && !in[count - 1].from_name) {
        if (read >= operands.size() || operands[read] != closing) return false;
        ++read;
    }
    while (read < operands.size() && is_c_space(operands[read])) [[unlikely]]
        ++read;
    return read == operands.size();
}

template <size_t S>
uint32_t encode_shape(assembler& a, const opdesc& row, std::string_view operands) {
    constexpr uint8_t count = SHAPES[S].part_count, required = SHAPES[S].required;
    if constexpr (count == 0) {
        // Nothing after the mnemonic is read.
        if (!operands.empty()) unread_text<S>(a, operands, 0, 0, nullptr);
        return row.match;
    } else {
        constexpr auto parts = std::make_index_sequence<count>{};
        operand_scanner s(a.src, operands);
        part_input in[count];
        size_t read = 0;
        const uint8_t has = scan_parts<S>(a, s, in, read, parts);
        // Where the own reading fails, or leaves text after all the parts,
        // the other toolchains' spellings of a vector instruction.
        constexpr vector_class vector = class_of(SHAPES[S]);
        uint32_t other;
        if (has < required) {
            if constexpr (vector != vector_class::none)
                if (other_vector_spelling(a, row, vector, operands, false, other)) return other;
            if constexpr (two_operand_forms<S>()) {
                uint32_t word;
                if (other_form(a, row, operands, false, word)) return word;
            }
            if constexpr (required == 1) ERROR(a, "%s", SHAPES[S].missing);
            CHECK_MISSING(a, required, has);
        }
        for (uint8_t k = has; k < count; ++k) in[k].present = false;
        uint32_t word;
        if constexpr (register_or_immediate<S, 1>() || register_or_immediate<S, 2>()) {
            try {
                word = row.match | fields<S>(a, row, in, parts);
            } catch (const other_form_wanted& e) {
                if (!other_form(a, row, operands, true, word)) refuse_text(a, e.part->invalid, e.text);
                return word;
            }
        } else {
            word = row.match | fields<S>(a, row, in, parts);
        }
        if constexpr (vector != vector_class::none) {
            if (closed_at_end<S>(operands, read, in)) [[likely]]
                return word;
            if (other_vector_spelling(a, row, vector, operands, true, other)) return other;
        }
        unread_text<S>(a, operands, read, has, in);
        return word;
    }
}

using shape_encoder = uint32_t (*)(assembler& a, const opdesc& row, std::string_view operands);

// The shapes' encoders, and after them those of the mnemonics that only the
// assembler reads: vsar (VSAR_SHAPE), then the pseudo-instructions'
// (PSEUDO_SHAPE).
template <size_t... S>
constexpr std::array<shape_encoder, sizeof...(S) + 2> encoders(std::index_sequence<S...>) {
    return {encode_shape<S>..., encode_vsar, encode_pseudo};
}
constexpr std::array<shape_encoder, SHAPE_COUNT + 2> SHAPE_ENCODERS = encoders(std::make_index_sequence<SHAPE_COUNT>{});
static_assert(VSAR_SHAPE == SHAPE_COUNT && PSEUDO_SHAPE == SHAPE_COUNT + 1);

}  // namespace

[[gnu::cold]] void check_no_element(assembler& a, std::string_view text, bool written) {
    const named_value* name = register_name_of(a, text);
    if (!name || !name->regs.has_element) return;
    if (written)
        ERROR(a, "Register name `%.*s' holds an element already", int(text.size()), text.data());
    ERROR(a, "Register name `%.*s' holds an element, which is not read here", int(text.size()), text.data());
}

uint32_t encode(assembler& a, const opdesc& row, std::string_view operands) {
    return SHAPE_ENCODERS[row.shape](a, row, operands);
}

}  // namespace kovel
