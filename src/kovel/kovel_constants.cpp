// The definitions of constants and register names, in both passes.
#include "kovel_constants.h"

#include "kovel.h"
#include "kovel_operands.h"
#include "number.h"
#include "rsp_regs.h"

namespace kovel {

namespace {

// How a constant's value is read: an expression over numbers, symbols,
// other constants and halves (a low half signed, as it pairs with %hi's
// carry); every single number of 64 bits.
constexpr rsp::value_rules CONSTANT_VALUE{rsp::names_rule::first, 0, true, false, true, true, true};
constexpr rsp::value_rules ELEMENT_VALUE = rsp::value_rules_of(rsp::part_syntax::index);
constexpr rsp::value_rules FLAG_VALUE = rsp::value_rules_of(rsp::part_syntax::flag);

int32_t clamped(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// A number read by `rules` from all of `text`; errors of the second pass
// are reported (the first pass leaves them to it).
bool whole_number(assembler& a, std::string_view text, const rsp::value_rules& rules, bool second, int32_t& out) {
    const value_read v = evaluate(a, text, rules);
    if (second) report_failure(a, v, text.substr(0, v.end));
    if (!v.found || skip_space(text.substr(v.end)).size() != 0) return false;
    out = clamped(v.value);
    return true;
}

// The registers that `t` (a whole token) is, of each kind, without the
// names the source gave; false when it is no register of any kind.
bool register_spelled(std::string_view t, register_spelling& regs) {
    if (t.empty()) return false;
    size_t used = t.size();
    const int k = SCALAR_SPELLINGS.find(t.data(), t.size());
    int r = k >= 0 ? SCALAR_SPELLING_NUMBERS[size_t(k)] : get_other_reg(t, used);
    if (r >= 0 && used == t.size()) regs.scalar = int8_t(r);
    used = t.size();
    const int32_t v = get_vec(t, used);
    if (v >= 0 && v <= int32_t(rsp::F_VD.mask()) && used == t.size()) regs.vector = int8_t(v);
    used = t.size();
    r = get_cop0_reg(t, used);
    if (r >= 0 && used == t.size()) regs.cop0 = int8_t(r);
    return regs.scalar >= 0 || regs.vector >= 0 || regs.cop0 >= 0;
}

// Whether the text of a definition's value names a register (a spelling
// of one, "FLAG" and its number, a register name set above, each of them a
// vector register perhaps with its element in brackets), and which.
bool register_text(assembler& a, std::string_view text, bool second, register_spelling& regs) {
    std::string_view base = text, element;
    bool has_element = false;
    if (!text.empty() && text.back() == ']') {
        const size_t open = text.find('[');
        if (open == std::string_view::npos || open == 0) return false;
        base = drop_space_end(text.substr(0, open));
        element = text.substr(open + 1, text.size() - open - 2);
        has_element = true;
    }
    if (base.substr(0, rsp::FLAG_PREFIX.size()) == rsp::FLAG_PREFIX && !has_element &&
        (base.size() > rsp::FLAG_PREFIX.size() && base[rsp::FLAG_PREFIX.size()] >= '0' &&
         base[rsp::FLAG_PREFIX.size()] <= '9')) {
        int32_t flag;
        if (!whole_number(a, base.substr(rsp::FLAG_PREFIX.size()), FLAG_VALUE, second, flag)) return false;
        regs.has_flag = true;
        regs.flag = flag;
        return true;
    }
    if (!register_spelled(base, regs)) {
        const named_value* name = register_name_of(a, base);
        if (!name) return false;
        regs = name->regs;
    }
    if (has_element) {
        // The element makes it a vector register.
        if (regs.vector < 0 || regs.has_element) return false;
        int32_t e = 0;
        if (!whole_number(a, element, ELEMENT_VALUE, second, e) && second)
            ERROR(a, "Unable to generate a value for `%.*s'", int(element.size()), element.data());
        const int8_t vector = regs.vector;
        regs = register_spelling{};
        regs.vector = vector;
        regs.has_element = true;
        regs.element = e;
    }
    return true;
}

}  // namespace

bool split_assignment(std::string_view text, std::string_view& name, std::string_view& value) {
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0 || (eq + 1 < text.size() && text[eq + 1] == '=')) return false;
    const std::string_view before = drop_space_end(text.substr(0, eq));
    for (char c : before)
        if (c == ':' || is_c_space(c)) return false;
    name = before;
    value = skip_space(text.substr(eq + 1));
    return true;
}

void define_name(assembler& a, definition_kind kind, std::string_view name, std::string_view value) {
    const bool second = a.passes.complete;
    value = drop_space_end(skip_space(value));
    if (!second) {
        if (name.empty()) ERROR(a, "Missing constant name");
        if (name.size() > SYM_NAME_MAX)
            ERROR(a, "Constant name `%.*s' is longer than %d characters", int(name.size()), name.data(),
                  int(SYM_NAME_MAX));
        if (!is_value_name(name) || name == a.symbols.head()->name)
            ERROR(a, "Invalid constant name `%.*s'", int(name.size()), name.data());
    }
    named_value* c = a.constants.find(name);
    if (c && c->set && c->predefined && kind != definition_kind::set)
        ERROR(a, "Constant `%.*s' already defined with -D", int(name.size()), name.data());
    if (c && c->set && (c->once || kind != definition_kind::set))
        ERROR(a, "Constant `%.*s' already defined on line %lld", int(name.size()), name.data(),
              static_cast<long long>(c->line));
    if (!second && !(c && c->set)) {
        if (const int64_t line = source_label_line(a, name))
            ERROR(a, "Name `%.*s' already defined on line %lld as a label", int(name.size()), name.data(),
                  static_cast<long long>(line));
    }
    register_spelling regs;
    const bool is_register = register_text(a, value, second, regs);
    // Where a register of a kind is read, its spellings come first: a name
    // spelled as a register of a kind it stands for would never be read.
    register_spelling spelled;
    if (is_register && !second && register_spelled(name, spelled) &&
        ((spelled.scalar >= 0 && regs.scalar >= 0) || (spelled.vector >= 0 && regs.vector >= 0) ||
         (spelled.cop0 >= 0 && regs.cop0 >= 0)))
        ERROR(a, "Register name `%.*s' is itself a register's", int(name.size()), name.data());
    int64_t result = 0;
    bool known = true;
    if (!is_register) {
        const value_read v = evaluate(a, value, CONSTANT_VALUE);
        if (second) {
            report_failure(a, v, value.substr(0, v.end));
            if (!v.found) {
                const std::string_view quoted = value.empty() ? name : value;
                ERROR(a, "Unable to generate a value for `%.*s'", int(quoted.size()), quoted.data());
            }
            if (v.end < value.size()) warn_ignored(a, value, v.end);
        }
        known = v.found;
        // A symbol's address counts from 0 to 2^32-1, as within an expression.
        result = v.found && !v.computed && !v.name.empty() ? int64_t(uint32_t(v.value)) : v.value;
    }
    if (!c) c = &a.constants.add(name);
    if (!c->set) {
        c->once = kind != definition_kind::set;
        if (!second) c->line = a.line_number;
    }
    c->set = true;
    c->known = known;
    c->is_register = is_register;
    c->regs = regs;
    c->value = result;
    c->line_at = uint32_t((second ? a.passes.line_at : size_t(a.line_text.data() - a.src.data())));
}

}  // namespace kovel
