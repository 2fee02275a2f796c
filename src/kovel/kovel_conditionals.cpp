// Conditional assembly: .if, .ifdef, .ifndef, .elseif, .else and .endif,
// which the first pass takes line by line. The lines of a branch not taken
// are read only for the conditionals among them (so that blocks nest); no
// text of them is laid out, so the second pass never sees them.
#include <string_view>

#include "kovel.h"
#include "kovel_operands.h"
#include "number.h"

namespace kovel {

namespace {

// How a condition is read: any value of 64 bits, which is true unless 0.
constexpr rsp::value_rules CONDITION_VALUE{rsp::names_rule::none, 0, false, false, false, false, true};

enum class keyword : uint8_t { none, other_if, if_value, if_defined, if_not_defined, else_if, else_, end_if };

keyword keyword_of(std::string_view word) {
    if (word == ".if") return keyword::if_value;
    if (word == ".ifdef") return keyword::if_defined;
    if (word == ".ifndef") return keyword::if_not_defined;
    if (word == ".elseif") return keyword::else_if;
    if (word == ".else") return keyword::else_;
    if (word == ".endif") return keyword::end_if;
    // Another assembler's conditional opens a block too where it is not read.
    if (word.substr(0, 3) == ".if") return keyword::other_if;
    return keyword::none;
}

bool condition_value(assembler& a, std::string_view operand) {
    const std::string_view text = drop_space_end(skip_space(operand));
    const value_read v = evaluate(a, text, CONDITION_VALUE);
    report_failure(a, v, text.substr(0, v.end));
    if (!v.found) ERROR(a, "Invalid condition `%.*s'", int(text.size()), text.data());
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return v.value != 0;
}

bool defined(assembler& a, std::string_view operand) {
    const std::string_view name = drop_space_end(skip_space(operand));
    if (name.empty()) ERROR(a, "Syntax error: a name is missing");
    if (const named_value* c = a.constants.find(name)) return c->set;
    uint32_t addr;
    return a.symbols.sym_addr(name, addr);
}

// The lines from the next one on are read, or not.
void set_active(assembler& a, bool active) {
    pass_record& r = a.passes;
    if (r.active && !active) r.skip_from = uint32_t(a.src_pos);
    if (!r.active && active) r.skipped.push_back({r.skip_from, uint32_t(a.line_text.data() - a.src.data())});
    r.active = active;
}

}  // namespace

bool conditional_line(assembler& a, std::string_view text) {
    size_t end = 0;
    while (end < text.size() && !is_c_space(text[end])) ++end;
    const keyword k = keyword_of(text.substr(0, end));
    if (k == keyword::none || (k == keyword::other_if && a.passes.active)) return false;
    const std::string_view operand = text.substr(end);
    pass_record& r = a.passes;
    const auto open = [&](bool value) {
        r.conditions.push_back({r.active, value, false, a.line_number, uint32_t(a.line_text.data() - a.src.data())});
        set_active(a, r.active && value);
    };
    const auto top = [&](const char* what) -> conditional_frame& {
        // A block opened outside a macro expansion or an included file is closed outside it.
        if (r.conditions.size() <= r.conditions_base) ERROR(a, "`%s' without `.if'", what);
        return r.conditions.back();
    };
    switch (k) {
        case keyword::other_if: open(false); break;
        case keyword::if_value: open(r.active && condition_value(a, operand)); break;
        case keyword::if_defined: open(r.active && defined(a, operand)); break;
        case keyword::if_not_defined: open(r.active && !defined(a, operand)); break;
        case keyword::else_if: {
            conditional_frame& f = top(".elseif");
            if (f.in_else) ERROR(a, "`.elseif' after `.else' (on line %lld)", static_cast<long long>(f.line));
            const bool value = f.outer_active && !f.taken && condition_value(a, operand);
            f.taken = f.taken || value;
            set_active(a, f.outer_active && value);
            break;
        }
        case keyword::else_: {
            conditional_frame& f = top(".else");
            if (f.in_else) ERROR(a, "`.else' after `.else' (on line %lld)", static_cast<long long>(f.line));
            f.in_else = true;
            set_active(a, f.outer_active && !f.taken);
            f.taken = true;
            break;
        }
        case keyword::end_if: {
            const conditional_frame f = top(".endif");
            r.conditions.pop_back();
            set_active(a, f.outer_active);
            break;
        }
        case keyword::none: break;
    }
    return true;
}

void conditionals_closed(assembler& a) {
    pass_record& r = a.passes;
    if (r.conditions.empty()) return;
    const conditional_frame f = r.conditions.back();
    a.passes.line_at = f.line_at;
    a.passes.line_pending = true;
    ERROR(a, "`.if' without `.endif'");
}

}  // namespace kovel
