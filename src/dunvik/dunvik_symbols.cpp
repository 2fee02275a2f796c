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
    // The list's own lookup answers with the newest record of a name.
    std::vector<entry> out;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (list_.sym_get((*it)->name) == *it) out.push_back({(*it)->name, (*it)->addr});
    return out;
}

}  // namespace dunvik
