// The names of the symbol files: the visible ones, and the ones a label can take.
#include "dunvik_symbols.h"

#include <algorithm>

namespace dunvik {

namespace {
bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '.'; }

// The address that a name of the listing's own form ("l_0x" or "func_0x"
// and eight upper-case hexadecimal digits) stands for, if it is one.
bool generated_address(std::string_view name, uint32_t& addr) {
    std::string_view digits;
    if (name.size() == 12 && name.substr(0, 4) == "l_0x")
        digits = name.substr(4);
    else if (name.size() == 15 && name.substr(0, 7) == "func_0x")
        digits = name.substr(7);
    else
        return false;
    uint32_t v = 0;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        v = v << 4 | d;
    }
    addr = v;
    return true;
}
}  // namespace

const char* name_fault_text(name_fault f) {
    switch (f) {
        case name_fault::none: return "";
        case name_fault::first_char: return "it does not start with a letter, `_' or `$'";
        case name_fault::other_char: return "it holds a character other than letters, digits, `_', `.' and `$'";
        case name_fault::generated: return "it is the name of the label of another address";
    }
    return "";
}

name_fault label_name_fault(std::string_view name, uint32_t addr) {
    if (name.empty() || !name_start(name[0])) return name_fault::first_char;
    if (!std::all_of(name.begin(), name.end(), name_char)) return name_fault::other_char;
    uint32_t own;
    if (generated_address(name, own) && own != addr) return name_fault::generated;
    return name_fault::none;
}

std::vector<symbol_names::entry> symbol_names::visible_of(const std::vector<const symbol*>& candidates) const {
    // A table of the candidates' names, each with the newest record of the
    // whole list that has it; one walk over the list, newest first, fills
    // it in. Only the candidates' names are kept, so the walk hashes every
    // name but compares only those that hash alike.
    struct slot {
        uint64_t hash = 0;
        const symbol* first = nullptr;  // a record with the name
        const symbol* newest = nullptr;
    };
    size_t size = 64;
    while (size < 2 * candidates.size()) size *= 2;
    std::vector<slot> table(size);
    const size_t mask = size - 1;
    const hash_key key = process_hash_key();
    auto find = [&](std::string_view name, uint64_t h) -> slot& {
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            slot& t = table[i];
            if (!t.first || (t.hash == h && t.first->name == name)) return t;
        }
    };
    for (const symbol* c : candidates) {
        const uint64_t h = keyed_hash(c->name, key);
        slot& t = find(c->name, h);
        if (!t.first) t = {h, c, nullptr};
    }
    for (const symbol* s = list_.head()->next; s; s = s->next) {
        slot& t = find(s->name, keyed_hash(s->name, key));
        if (t.first && !t.newest) t.newest = s;
    }
    std::vector<entry> out;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (find((*it)->name, keyed_hash((*it)->name, key)).newest == *it) out.push_back({(*it)->name, (*it)->addr});
    return out;
}

}  // namespace dunvik
