// Pseudo-instructions and the other forms of the table's rows. Each is
// written as rows of the instruction table, named by their mnemonics; the
// words are those rows' matches with the operands' values in the rows'
// fields, read by the rows' own part readers (and so with their messages).
#include "kovel_pseudo.h"

#include "kovel_operands.h"
#include "kovel_parts.h"
#include "kovel_scanner.h"
#include "number.h"

namespace kovel {

namespace {

using namespace rsp::operand_names;

// The row of the instruction table with this mnemonic.
constexpr uint8_t real(std::string_view mnemonic) {
    for (size_t i = 0; i < rsp::RSP_OP_COUNT; ++i)
        if (rsp::RSP_OPS[i].assembles() && mnemonic == rsp::RSP_OPS[i].mnemonic) return uint8_t(i);
    throw "no row of the instruction table has this mnemonic";
}
constexpr uint8_t ADDI = real("addi"), ADDIU = real("addiu"), ORI = real("ori"), LUI = real("lui"),
                  OR = real("or"), NOR = real("nor"), SUB = real("sub"), SUBU = real("subu"), BEQ = real("beq"),
                  BNE = real("bne"), BGEZAL = real("bgezal");

// Part `k` of a row, counting the parts of its operands in source order.
constexpr const rsp::operand_part& part_of(uint8_t row, unsigned k) {
    const rsp::operand_list& ops = rsp::RSP_OPS[row].ops;
    for (uint8_t i = 0; i < ops.count; ++i) {
        const rsp::operand_kind& kind = rsp::kind_of(ops.kind[i]);
        if (k < kind.part_count) return kind.part[k];
        k -= kind.part_count;
    }
    throw "the row has no such part";
}

// The word of `row` with these values of its parts, in source order.
template <size_t N>
uint32_t word_of(uint8_t row, const int32_t (&values)[N]) {
    uint32_t w = rsp::RSP_OPS[row].match;
    for (unsigned k = 0; k < N; ++k) w |= part_of(row, k).f.pack(uint32_t(values[k]) + part_of(row, k).bias);
    return w;
}

// The evaluator, called (not inlined) from here: none of these forms is on
// the path of the table's rows.
[[gnu::noinline]] value_read value_of(assembler& a, std::string_view text, const rsp::value_rules& rules) {
    return evaluate(a, text, rules);
}

// Whether a row's operands are exactly these kinds.
bool operands_are(uint8_t row, std::initializer_list<rsp::operand> kinds) {
    const rsp::operand_list& ops = rsp::RSP_OPS[row].ops;
    if (ops.count != kinds.size()) return false;
    uint8_t i = 0;
    for (rsp::operand k : kinds)
        if (ops.kind[i++] != k) return false;
    return true;
}

// The operands of a pseudo-instruction, split at the commas outside
// parentheses: at most 4; `count` of them up to the first empty one, and
// where the text after the fourth begins (or none).
struct operand_list_text {
    std::string_view op[4];
    size_t count = 0;
    size_t elements = 0;  // up to 4, the empty ones too
    size_t more = std::string_view::npos;  // a comma after the fourth
};
operand_list_text split(std::string_view operands) {
    operand_list_text t;
    if (skip_space(operands).empty()) return t;
    bool empty = false;
    for (size_t at = 0, n = 0;; ++n) {
        const size_t end = list_element_end(operands, at);
        if (n == 4) {
            t.more = at - 1;
            return t;
        }
        t.op[n] = drop_space_end(skip_space(operands.substr(at, end - at)));
        t.elements = n + 1;
        empty = empty || t.op[n].empty();
        if (!empty) t.count = n + 1;
        if (end == operands.size()) return t;
        at = end + 1;
    }
}

// Exactly `least` to `most` operands; more get a warning, fewer an error.
void count_operands(assembler& a, std::string_view operands, const operand_list_text& t, size_t least, size_t most) {
    if (t.count < least) CHECK_MISSING(a, int(least), int(t.count));
    if (t.elements > most || t.more != std::string_view::npos) {
        // The text from the comma after the last operand read.
        size_t at = 0;
        for (size_t n = 0; n < most; ++n) at = list_element_end(operands, at) + 1;
        warn_ignored(a, operands, at - 1);
    }
}

// Whether a text is a scalar register.
bool is_register(const assembler& a, std::string_view text) {
    return get_reg(text) >= 0 || register_name_of(a, text) != nullptr;
}

// Whether a text is a value (or an expression that fails as one) by the
// part's rules, read to its end: `v` gets it.
bool is_value(assembler& a, const rsp::operand_part& part, std::string_view text, value_read& v) {
    v = value_of(a, text, rsp::value_rules_of(part.syntax));
    return (v.found && v.end == text.size()) || v.fail > value_read::failure::no_value;
}

int32_t reg(assembler& a, uint8_t row, unsigned k, std::string_view text) {
    return scalar_register_value(a, part_of(row, k), text);
}

// The message of an immediate that a scratch register would have to hold.
[[noreturn]] void needs_scratch(assembler& a, const char* mnemonic, std::string_view text) {
    ERROR(a, "`%s' with `%.*s' would need a scratch register (`at'), which kovel does not use: load the value into a register first",
          mnemonic, int(text.size()), text.data());
}

// An immediate for `part` (negated where `negate`), by the part's rules; a
// value out of its range is `mnemonic's scratch register message, or the
// part's own range message where `mnemonic` is none.
int32_t fitting_value(assembler& a, const rsp::operand_part& part, std::string_view text, bool negate,
                      const char* mnemonic) {
    const value_read v = value_of(a, text, rsp::value_rules_of(part.syntax));
    report_failure(a, v, text);
    if (!v.found) refuse_text(a, part.invalid, text);
    const int64_t x = negate ? -v.value : v.value;
    if (v.half == value_read::half_kind::none && (x < part.min || x > part.max)) {
        if (mnemonic) needs_scratch(a, mnemonic, text);
        refuse_text(a, part.range, text);
    }
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return int32_t(x);
}

// ---- li and la -----------------------------------------------------------------------

// How li and la read their value: a 32-bit value (-2^31 .. 2^32-1), or
// %hi(...) / %lo(...) of one (a low half signed, as addiu takes it).
constexpr rsp::value_rules LOAD_VALUE{rsp::names_rule::first, 0, true, false, true, true};

// Whether the whole text is %hi(...) or %lo(...): 'h' or 'l', else 0.
char half_written(std::string_view text) {
    if (text.size() < 5 || text[0] != '%' || text.back() != ')' ||
        (text.substr(0, 4) != "%hi(" && text.substr(0, 4) != "%lo("))
        return 0;
    return list_element_end(text, 0) == text.size() && text.find(')') == text.size() - 1 ? text[1] : 0;
}

// Whether an expression names a symbol of the layout (a label, or a name
// not yet known): la loads an address in two instructions, whatever it is.
bool names_address(const assembler& a, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'') {  // a character: 'c' or '\c'
            i += i + 1 < text.size() && text[i + 1] == '\\' ? 4 : 3;
        } else if (c >= '0' && c <= '9') {
            while (i < text.size() && name_char(text[i])) ++i;
        } else if (name_start(c)) {
            const size_t from = i;
            while (i < text.size() && name_char(text[i])) ++i;
            int64_t value;
            const bool half = from > 0 && text[from - 1] == '%';  // %hi, %lo
            if (!half && look_up_name(a, text.substr(from, i - from), value) != name_meaning::constant) return true;
        } else {
            ++i;
        }
    }
    return false;
}

// The one-instruction form of a value, as GNU as chooses it: addiu from
// zero for -32768..32767, ori from zero for 0..65535, lui alone when the
// low half is 0; else none.
pseudo one_instruction(uint32_t v) {
    if (int32_t(v) >= INT16_MIN && int32_t(v) <= INT16_MAX) return pseudo::load_addiu;
    if (v <= 0xFFFF) return pseudo::load_ori;
    if ((v & 0xFFFF) == 0) return pseudo::load_lui;
    return pseudo::count;
}

// The form of li's or la's value that the first pass knows: one
// instruction where the value is known and fits, and for a half (which
// always fits); else two. An address (la of a label) takes la's two
// (lui, addiu), and so does a value the first pass does not know.
pseudo load_form(assembler& a, pseudo p, std::string_view text) {
    const value_read v = value_of(a, text, LOAD_VALUE);
    if (!v.found) {
        const char half = half_written(text);
        return half == 'l' ? pseudo::load_addiu : half == 'h' ? pseudo::load_ori : p;
    }
    if (v.half == value_read::half_kind::low) return pseudo::load_addiu;
    if (v.half == value_read::half_kind::high) return v.value <= INT16_MAX ? pseudo::load_addiu : pseudo::load_ori;
    if (v.value < INT32_MIN || v.value > int64_t(UINT32_MAX)) return p;
    if (p == pseudo::la && names_address(a, text)) return p;
    // A number's two instructions are li's (lui, ori), for la too.
    const pseudo one = one_instruction(uint32_t(v.value));
    return one == pseudo::count ? pseudo::li : one;
}

// li's or la's value in the second pass; `warn`: about text after it.
value_read load_value(assembler& a, std::string_view text, bool warn) {
    const rsp::operand_part& part = part_of(ORI, 2);
    const value_read v = value_of(a, text, LOAD_VALUE);
    report_failure(a, v, text);
    if (!v.found) refuse_text(a, part.invalid, text);
    if (v.value < INT32_MIN || v.value > int64_t(UINT32_MAX)) refuse_text(a, part.range, text);
    if (warn && v.end < text.size()) warn_ignored(a, text, v.end);
    return v;
}

// A word of li or la in the form the first pass chose. The second word of
// two reads the operands again, and says nothing the first has said.
uint32_t load_word(assembler& a, pseudo form, std::string_view operands) {
    const bool second = form == pseudo::li_low || form == pseudo::la_low;
    const operand_list_text t = split(operands);
    if (!second) count_operands(a, operands, t, 2, 2);
    const int32_t rt = reg(a, LUI, 0, t.op[0]);
    const value_read v = load_value(a, t.op[1], !second);
    const uint32_t u = uint32_t(v.value);
    // The value as one instruction takes it: a low half signed, a high one
    // unsigned, else as 32 bits.
    const int32_t one = v.half == value_read::half_kind::none ? int32_t(u) : int32_t(v.value);
    const auto fits = [&](uint8_t r, int32_t x) {
        if (!part_of(r, 2).takes(x)) refuse_text(a, part_of(r, 2).range, t.op[1]);
        return x;
    };
    switch (form) {
        case pseudo::load_addiu: return word_of(ADDIU, {rt, 0, fits(ADDIU, one)});
        case pseudo::load_ori:
            return word_of(ORI, {rt, 0, fits(ORI, v.half == value_read::half_kind::none && u > 0xFFFF ? -1 : one)});
        case pseudo::load_lui:
            if ((u & 0xFFFF) != 0) refuse_text(a, part_of(LUI, 1).range, t.op[1]);
            return word_of(LUI, {rt, int32_t(u >> 16)});
        // la's high half carries the sign of the low one, which addiu adds
        case pseudo::la: return word_of(LUI, {rt, int32_t(((u + 0x8000) >> 16) & 0xFFFF)});
        case pseudo::la_low: return word_of(ADDIU, {rt, rt, int32_t(int16_t(u & 0xFFFF))});
        case pseudo::li_low: return word_of(ORI, {rt, rt, int32_t(u & 0xFFFF)});
        default: return word_of(LUI, {rt, int32_t(u >> 16)});
    }
}

}  // namespace

[[gnu::cold, gnu::noinline]] int lay_pseudo(assembler& a, const opdesc& row, std::string_view operands,
                                            uint8_t (&rows)[2]) {
    const uint8_t index = opdesc_index(&row);
    const pseudo p = pseudo(index - PSEUDO_FIRST);
    rows[0] = index;
    if (p != pseudo::li && p != pseudo::la) return 1;
    const operand_list_text t = split(operands);
    if (t.count < 2) return 1;  // the second pass reports it
    const pseudo form = load_form(a, p, t.op[1]);
    rows[0] = uint8_t(PSEUDO_FIRST + uint8_t(form));
    if (form != pseudo::li && form != pseudo::la) return 1;
    rows[1] = uint8_t(PSEUDO_FIRST + uint8_t(form == pseudo::li ? pseudo::li_low : pseudo::la_low));
    return 2;
}

[[gnu::cold, gnu::noinline]] uint32_t encode_pseudo(assembler& a, const opdesc& row, std::string_view operands) {
    const pseudo p = pseudo(opdesc_index(&row) - PSEUDO_FIRST);
    const operand_list_text t = split(operands);
    switch (p) {
        case pseudo::li:
        case pseudo::la:
        case pseudo::load_addiu:
        case pseudo::load_ori:
        case pseudo::load_lui:
        case pseudo::li_low:
        case pseudo::la_low: return load_word(a, p, operands);
        case pseudo::move:
            count_operands(a, operands, t, 2, 2);
            return word_of(OR, {reg(a, OR, 0, t.op[0]), reg(a, OR, 1, t.op[1]), 0});
        case pseudo::b:
            count_operands(a, operands, t, 1, 1);
            return word_of(BEQ, {0, 0, branch_value(a, part_of(BEQ, 2), t.op[0])});
        case pseudo::bal:
            count_operands(a, operands, t, 1, 1);
            return word_of(BGEZAL, {0, branch_value(a, part_of(BGEZAL, 1), t.op[0])});
        case pseudo::beqz:
        case pseudo::bnez: {
            const uint8_t r = p == pseudo::beqz ? BEQ : BNE;
            count_operands(a, operands, t, 2, 2);
            const int32_t rs = reg(a, r, 0, t.op[0]);
            return word_of(r, {rs, 0, branch_value(a, part_of(r, 2), t.op[1])});
        }
        case pseudo::neg:
        case pseudo::negu: {
            // neg rd[, rs]: rd = 0 - rs
            const uint8_t r = p == pseudo::neg ? SUB : SUBU;
            count_operands(a, operands, t, 1, 2);
            const int32_t rd = reg(a, r, 0, t.op[0]);
            return word_of(r, {rd, 0, t.count > 1 ? reg(a, r, 2, t.op[1]) : rd});
        }
        case pseudo::not_: {
            count_operands(a, operands, t, 1, 2);
            const int32_t rd = reg(a, NOR, 0, t.op[0]);
            return word_of(NOR, {rd, t.count > 1 ? reg(a, NOR, 1, t.op[1]) : rd, 0});
        }
        case pseudo::subi:
        case pseudo::subiu: {
            // subi rt, [rs,] imm: addi of -imm
            const uint8_t r = p == pseudo::subi ? ADDI : ADDIU;
            count_operands(a, operands, t, 2, 3);
            const int32_t rt = reg(a, r, 0, t.op[0]);
            const int32_t rs = t.count > 2 ? reg(a, r, 1, t.op[1]) : rt;
            return word_of(r, {rt, rs, fitting_value(a, part_of(r, 2), t.op[t.count > 2 ? 2 : 1], true, nullptr)});
        }
        default:
            ERROR(a, "`%s' would need a scratch register (`at'), which kovel does not use: compare with `slt' or `sltu' into a register and branch with `beqz' or `bnez' (against zero: `bltz', `bgez', `bgtz', `blez')",
                  row.name);
    }
}

[[gnu::cold, gnu::noinline]] int32_t register_or_other_form(assembler& a, const rsp::operand_part& part, std::string_view text) {
    // What reads as a register in part ("$5x") stays the register's.
    size_t used = text.size();
    value_read v;
    if ((!within_limit(part, text) || get_other_reg(text, used) < 0) && !register_name_of(a, text) &&
        is_value(a, part_of(ADDI, 2), text, v))
        throw other_form_wanted{&part, text};
    return other_register_value(a, part, text, false);
}

[[gnu::cold, gnu::noinline]] bool other_form(assembler& a, const opdesc& row, std::string_view operands, bool three, uint32_t& word) {
    const uint8_t r = opdesc_index(&row);
    const operand_list_text t = split(operands);
    if (t.count != (three ? 3u : 2u) || t.elements != t.count) return false;
    const std::string_view last = t.op[t.count - 1];
    value_read v;
    // add rd, rs, rt and its kin: an immediate for rt is their immediate
    // row's (a value that does not fit would need a scratch register).
    if (operands_are(r, {rd, rs, rt})) {
        static constexpr struct {
            std::string_view of;
            uint8_t row;
            bool negated;
        } IMMEDIATE_ROWS[] = {
            {"add", ADDI, false},          {"addu", ADDIU, false},        {"sub", ADDI, true},
            {"subu", ADDIU, true},         {"and", real("andi"), false},  {"or", ORI, false},
            {"xor", real("xori"), false},  {"slt", real("slti"), false},  {"sltu", real("sltiu"), false},
        };
        const int32_t rd = reg(a, r, 0, t.op[0]);
        const int32_t rs = three ? reg(a, r, 1, t.op[1]) : rd;
        if (!three && is_register(a, last)) {
            word = word_of(r, {rd, rs, reg(a, r, 2, last)});
            return true;
        }
        if (!three && !is_value(a, part_of(ADDI, 2), last, v)) return false;
        for (const auto& i : IMMEDIATE_ROWS)
            if (i.of == row.name) {
                word = word_of(i.row, {rd, rs, fitting_value(a, part_of(i.row, 2), last, i.negated, row.name)});
                return true;
            }
        needs_scratch(a, row.name, last);
    }
    // beq rs, imm, target
    if (operands_are(r, {rs, rt, branch})) needs_scratch(a, row.name, t.op[1]);
    // addiu rt, imm: rt is the source too
    if (operands_are(r, {rt, rs, simm16}) || operands_are(r, {rt, rs, uimm16})) {
        if (is_register(a, last) || !is_value(a, part_of(r, 2), last, v)) return false;
        const int32_t rt = reg(a, r, 0, t.op[0]);
        word = word_of(r, {rt, rt, immediate_value(a, part_of(r, 2), last)});
        return true;
    }
    // sll rd, sa
    if (operands_are(r, {rd, rt, sa})) {
        const rsp::operand_part& p = part_of(r, 2);
        if (!is_value(a, p, last, v) || !v.found) return false;
        const int32_t rd = reg(a, r, 0, t.op[0]);
        const int64_t n = v.value;
        word = word_of(r, {rd, rd, number_value(a, p, int32_t(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n))});
        return true;
    }
    // lw rt, address: from r0, the address in the signed offset
    if (operands_are(r, {rt, offset_base})) {
        if (is_register(a, last) || last[0] == '(' || !is_value(a, part_of(ADDI, 2), last, v)) return false;
        report_failure(a, v, last);
        if (v.half == value_read::half_kind::none && (v.value < INT16_MIN || v.value > INT16_MAX))
            ERROR(a, "Address `%.*s' does not fit the signed 16-bit offset of a load or store from r0: give a base register (`offset(base)')",
                  int(last.size()), last.data());
        word = word_of(r, {reg(a, r, 0, t.op[0]), int32_t(v.value & 0xFFFF), 0});
        return true;
    }
    return false;
}

}  // namespace kovel
