// Local labels: their definitions, the references "Nb"/"Nf" and "@@name",
// and the names that the symbol list sets aside for them.
#include "kovel_locals.h"

#include <algorithm>
#include <memory>

#include "kovel.h"

namespace kovel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '$';
}

// Where the line being read starts: in the second pass the laid-out text's
// line, in the first the current line.
uint32_t current_line_at(const assembler& a) {
    return uint32_t(a.passes.complete ? a.passes.line_at : size_t(a.line_text.data() - a.src.data()));
}

// Where the text being read stands in the order the texts are read (macro
// expansions and included files where they are read, not where their text
// is kept): the number of texts laid out before it.
uint32_t current_place(const assembler& a) {
    return uint32_t(a.passes.complete ? a.passes.text_index : a.passes.laid.size());
}

long long line_number_at(assembler& a, uint32_t line_at) {
    if (a.structure) return structured_line_number(a, line_at);
    return 1 + std::count(a.src.data(), a.src.data() + line_at, '\n');
}

// The scope of the current line: the number of labels that are not local
// defined on it or above it.
uint32_t current_scope(const assembler& a) {
    const local_labels& l = *a.locals;
    if (!a.passes.complete) return uint32_t(a.passes.labels - l.local_count);
    const uint32_t at = current_place(a);
    return uint32_t(std::upper_bound(l.ordinary_at.begin(), l.ordinary_at.end(), at) - l.ordinary_at.begin());
}

// Whether this line has had its warning about `name` already.
bool warned_here(assembler& a, std::string_view name) {
    local_labels& l = *a.locals;
    const uint32_t at = current_line_at(a);
    if (l.warned_at == at && l.warned_name == name) return true;
    l.warned_at = at;
    l.warned_name.assign(name);
    return false;
}

// "@@name" in the current scope; else the one definition of the name in
// the source, with a warning; else an error, where it is defined in
// several other scopes. The first pass knows the definitions above.
bool scoped_reference(assembler& a, std::string_view name, uint32_t& addr) {
    const auto it = a.locals->scoped.find(name);
    if (it == a.locals->scoped.end()) return false;
    const std::vector<local_labels::scoped_definition>& defs = it->second;
    const uint32_t scope = current_scope(a);
    for (const local_labels::scoped_definition& d : defs) {
        if (d.scope == scope) {
            addr = d.addr;
            return true;
        }
    }
    const bool second = a.passes.complete;
    if (defs.size() == 1) {
        if (second && !warned_here(a, name))
            WARNING(a, "Local label `%.*s' is not defined in this scope: the one on line %lld is used",
                    int(name.size()), name.data(), line_number_at(a, defs[0].line_at));
        addr = defs[0].addr;
        return true;
    }
    if (!second) return false;
    ERROR(a, "Local label `%.*s' is not defined in this scope (it is in %d others)", int(name.size()), name.data(),
          int(defs.size()));
}

// What the symbol list asks about a name it has no record of: an "@@name"
// label, or a numeric label defined once and written as "Nb"/"Nf", which
// answers for a plain N with a warning.
bool aside_lookup(void* context, std::string_view name, uint32_t& addr) {
    assembler& a = *static_cast<assembler*>(context);
    if (scoped_label_name(name)) return scoped_reference(a, name, addr);
    if (a.locals->kept_count == 0 || name.empty() || !is_digit(name[0])) return false;
    const auto it = a.locals->numbers.find(name);
    if (it == a.locals->numbers.end() || !it->second.kept) return false;
    addr = it->second.defs[0].addr;
    if (!warned_here(a, name)) {
        const int n = int(name.size());
        const char* d = name.data();
        WARNING(a, "Label `%.*s' hides the number here: write `%.*sb' or `%.*sf' for the label, `(%.*s)' for the number",
                n, d, n, d, n, d, n, d);
    }
    return true;
}

// Notes every "Nb"/"Nf" in `text` (outside strings) as a reference to N.
void note_references(local_labels& l, std::string_view text) {
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (!is_digit(c) || (i > 0 && is_name_char(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < n && is_digit(text[e])) ++e;
        if (e < n && (text[e] == 'b' || text[e] == 'f') && (e + 1 >= n || !is_name_char(text[e + 1]))) {
            const auto it = l.numbers.find(text.substr(i, e - i));
            if (it != l.numbers.end()) it->second.referred = true;
        }
        i = e;
    }
}

}  // namespace

void local_labels::clear() {
    numbers.clear();
    scoped.clear();
    local_count = 0;
    kept_count = 0;
    ordinary_at.clear();
    warned_at = UINT32_MAX;
    warned_name.clear();
}

bool define_local_label(assembler& a, std::string_view name) {
    const bool numeric = numeric_label_name(name);
    if (!numeric && !scoped_label_name(name)) return false;
    if (!a.locals) a.locals = std::make_unique<local_labels>();
    local_labels& l = *a.locals;
    // What an earlier first pass left goes.
    if (l.first_label != a.passes.first_label) {
        l.clear();
        l.first_label = a.passes.first_label;
    }
    const uint32_t line_at = uint32_t(a.line_text.data() - a.src.data());
    if (numeric) {
        // The first definition is a record of the symbol list, which a
        // second one hides: a plain N is the number then.
        const auto [it, first] = l.numbers.try_emplace(name);
        local_labels::numeric& n = it->second;
        if (first) {
            n.first_record = uint32_t(a.symbols.size());
            a.symbols.sym_add(name, a.pc_curr);
        } else if (n.defs.size() == 1) {
            a.symbols.sym_hide(n.first_record);
        }
        n.defs.push_back({uint32_t(a.passes.laid.size()), a.pc_curr});
    } else {
        const uint32_t scope = uint32_t(a.passes.labels - l.local_count);
        std::vector<local_labels::scoped_definition>& defs = l.scoped[name];
        for (const local_labels::scoped_definition& d : defs)
            if (d.scope == scope)
                ERROR(a, "Label `%.*s' already defined on line %lld", int(name.size()), name.data(),
                      line_number_at(a, d.line_at));
        defs.push_back({scope, a.pc_curr, line_at});
        // It hides a symbol of its name read from a symbol file, as any label does.
        if (const uint32_t record = a.symbols.newest_record(name)) a.symbols.sym_hide(record);
        a.symbols.allow_start('@');
    }
    ++l.local_count;
    a.symbols.set_aside(aside_lookup, &a);
    return true;
}

bool label_records::has_record(std::string_view name) {
    if (scoped_label_name(name)) return false;
    return !numeric_label_name(name) || numbers_.insert(name).second;
}

void local_labels_laid(assembler& a) {
    local_labels& l = *a.locals;
    if (!l.scoped.empty()) ordinary_label_places(a, l.ordinary_at);
    if (l.numbers.empty()) return;
    for (const laid_text& t : a.passes.laid) note_references(l, a.src.substr(t.text_at, t.length()));
    for (auto& [name, n] : l.numbers) {
        if (n.defs.size() != 1 || !n.referred) continue;
        n.kept = true;
        ++l.kept_count;
        a.symbols.sym_hide(n.first_record);
    }
}

local_found numeric_reference(assembler& a, std::string_view ref, uint32_t& addr) {
    const bool back = ref.back() == 'b';
    const local_labels::numeric* n = nullptr;
    if (a.locals) {
        const auto it = a.locals->numbers.find(ref.substr(0, ref.size() - 1));
        if (it != a.locals->numbers.end()) {
            it->second.referred = true;
            n = &it->second;
        }
    }
    if (n) {
        const uint32_t at = current_place(a);
        const auto after = std::upper_bound(n->defs.begin(), n->defs.end(), at,
                                            [](uint32_t x, const local_labels::numeric_definition& d) {
                                                return x < d.place;
                                            });
        if (back && after != n->defs.begin()) {
            addr = std::prev(after)->addr;
            return local_found::found;
        }
        if (!back && after != n->defs.end()) {
            addr = after->addr;
            return local_found::found;
        }
    }
    return !back && !a.passes.complete ? local_found::not_yet : local_found::none;
}

}  // namespace kovel
