// Local labels: their definitions, the references "Nb"/"Nf" and "@@name",
// and the names that the symbol list sets aside for them.
#include "kovel_locals.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "kovel.h"
#include "kovel_scanner.h"

namespace kovel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
    // The definitions stand in the order of their scopes.
    const auto d = std::lower_bound(defs.begin(), defs.end(), scope,
                                    [](const local_labels::scoped_definition& x, uint32_t s) { return x.scope < s; });
    if (d != defs.end() && d->scope == scope) {
        addr = d->addr;
        return true;
    }
    const bool second = a.passes.complete;
    if (defs.size() == 1) {
        if (second && !warned_here(a, name))
            WARNING(a, "Local label `%.*s' is not defined in this scope: the one on line %lld is used",
                    int(name.size()), name.data(), static_cast<long long>(defs[0].line));
        addr = defs[0].addr;
        return true;
    }
    if (!second) return false;
    ERROR(a, "Local label `%.*s' is not defined in this scope (it is in %d others)", int(name.size()), name.data(),
          int(defs.size()));
}

// What the symbol list asks about a name it has no record of: an "@@name"
// label.
bool aside_lookup(void* context, std::string_view name, uint32_t& addr) {
    assembler& a = *static_cast<assembler*>(context);
    return scoped_label_name(name) && scoped_reference(a, name, addr);
}

// The first `c` at or after `p`, or `end`.
const char* find_char(const char* p, const char* end, char c) {
    const void* at = std::memchr(p, c, size_t(end - p));
    return at ? static_cast<const char*>(at) : end;
}

// The numbers that the source writes as "Nb"/"Nf" (a digit run not after a
// name character, "b" or "f", no name character after it), on every line of
// it (a line of a block that .if leaves out too), outside strings and
// comments: a line's text stops at a NUL byte and at "#", else at "//", as
// the line reader cuts it. Each with the symbol of its name that a label
// hides, if any. The letters are looked for, and only the text before a
// reference on its line is read for comments and strings: once each.
[[gnu::cold, gnu::noinline]] void find_referred(assembler& a) {
    local_labels& l = *a.locals;
    const char* const begin = a.src.data();
    const char* const end = begin + a.src.size();
    const char* next_b = find_char(begin, end, 'b');
    const char* next_f = find_char(begin, end, 'f');
    // The line of the last reference: where it starts and ends (nullptr:
    // not yet found), how far its text is read, and what was read.
    const char* line = begin;
    const char* line_stop = nullptr;
    const char* read = begin;
    bool cut = false, in_string = false, escaped = false, hash_later = false;
    const char* last = begin;  // the last reference
    while (next_b < end || next_f < end) {
        const char* q;
        if (next_b < next_f) {
            q = next_b;
            next_b = find_char(q + 1, end, 'b');
        } else {
            q = next_f;
            next_f = find_char(q + 1, end, 'f');
        }
        if (q == begin || !is_digit(q[-1]) || (q + 1 < end && name_char(q[1]))) continue;
        const char* p = q - 1;
        while (p > begin && is_digit(p[-1])) --p;
        if (p > begin && name_char(p[-1])) continue;
        if (const void* nl = memrchr(last, '\n', size_t(p - last))) {
            line = static_cast<const char*>(nl) + 1;
            line_stop = nullptr;
            read = line;
            cut = in_string = escaped = hash_later = false;
        }
        last = p;
        if (!line_stop) line_stop = find_char(line, end, '\n');
        for (; read < p && !cut; ++read) {
            const char c = *read;
            if (c == '#' || c == '\0') {
                cut = true;
            } else if (c == '/' && read[1] == '/' && !hash_later) {
                // "//" starts a comment unless a "#" comes later in the line's text.
                const char* h = read + 2;
                while (h < line_stop && *h != '#' && *h != '\0') ++h;
                hash_later = h < line_stop && *h == '#';
                cut = !hash_later;
            } else if (escaped) {
                escaped = false;
            } else if (c == '"') {
                in_string = !in_string;
            } else if (c == '\\' && in_string) {
                escaped = true;
            }
        }
        if (!cut && !in_string) l.referred.try_emplace(std::string_view(p, size_t(q - p)), 0);
    }
    for (auto& [name, record] : l.referred) record = a.symbols.newest_record(name);
    l.referred_found = true;
}

}  // namespace

void local_labels::clear() {
    numbers.clear();
    scoped.clear();
    referred.clear();
    referred_found = false;
    local_count = 0;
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
    if (numeric) {
        if (!l.referred_found) find_referred(a);
        // The first definition of a number never written as "Nb"/"Nf" is a
        // record of the symbol list, which a second one hides: a plain N is
        // the number then. A number written so has no record: a plain N is
        // the number from the start (and a symbol of its name read with -X
        // is hidden, as a label hides one).
        const auto [it, first] = l.numbers.try_emplace(name);
        local_labels::numeric& n = it->second;
        if (first) {
            if (const auto r = l.referred.find(name); r == l.referred.end()) {
                n.first_record = uint32_t(a.symbols.size());
                a.symbols.sym_add(name, a.pc_curr);
            } else if (r->second != 0) {
                a.symbols.sym_hide(r->second);
            }
        } else if (n.defs.size() == 1 && n.first_record != 0) {
            a.symbols.sym_hide(n.first_record);
        }
        n.defs.push_back({uint32_t(a.passes.laid.size()), a.pc_curr});
    } else {
        const uint32_t scope = uint32_t(a.passes.labels - l.local_count);
        std::vector<local_labels::scoped_definition>& defs = l.scoped[name];
        // Scopes only grow as the first pass reads on: an earlier definition
        // in this scope is the last one.
        if (!defs.empty() && defs.back().scope == scope)
            ERROR(a, "Label `%.*s' already defined on line %lld", int(name.size()), name.data(),
                  static_cast<long long>(defs.back().line));
        defs.push_back({scope, a.pc_curr, a.line_number});
        // It hides a symbol of its name read from a symbol file, as any label does.
        if (const uint32_t record = a.symbols.newest_record(name)) a.symbols.sym_hide(record);
        a.symbols.allow_start('@');
        a.symbols.set_aside(aside_lookup, &a);
    }
    ++l.local_count;
    return true;
}

label_records::label_records(const assembler& a) : locals_(a.locals.get()) {}

bool label_records::has_record(std::string_view name) {
    if (scoped_label_name(name)) return false;
    if (!numeric_label_name(name)) return true;
    if (locals_ && locals_->referred.count(name)) return false;
    return numbers_.insert(name).second;
}

void local_labels_laid(assembler& a) {
    local_labels& l = *a.locals;
    if (!l.scoped.empty()) ordinary_label_places(a, l.ordinary_at);
}

local_found numeric_reference(assembler& a, std::string_view ref, uint32_t& addr) {
    const bool back = ref.back() == 'b';
    const local_labels::numeric* n = nullptr;
    if (a.locals) {
        const auto it = a.locals->numbers.find(ref.substr(0, ref.size() - 1));
        if (it != a.locals->numbers.end()) n = &it->second;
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
