// Names for the listing's labels, read from the assembler's symbol files:
// which names stay visible when several files give a name, and which names
// can stand as a label that the assembler reads back.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sym.h"

namespace dunvik {

// Why a name cannot name a label; `none` when it can.
enum class name_fault : uint8_t { none, first_char, other_char, generated };

// The reason as the warning about the name gives it.
const char* name_fault_text(name_fault f);

// Whether `name`, given to the address `addr`, can be a label of the
// listing: the assembler must take it as a label line ("name:") and read it
// back, whole, as the operand of a branch, a jump and a .word. So it starts
// with a letter, "_" or "$" and goes on with letters, digits, "_", "." and
// "$" (the characters of a name in an operand), and it is not the name that
// the listing gives the label of another address ("l_0x%08X",
// "func_0x%08X").
name_fault label_name_fault(std::string_view name, uint32_t addr);

// The assembler's own name for the start address, which every symbol file
// that it writes holds: never a label, and passed over without a word.
inline constexpr std::string_view START_SYMBOL = "ADDRESS_START";

// The records of one or more symbol files, read in order.
class symbol_names {
public:
    symbol_names() : list_("", 0) {}

    // Adds the records of one symbol file's text (the reader of sym.h);
    // false when the text is not a symbol file.
    bool read(std::string_view text) { return sym_fread(list_, text) == 0; }

    struct entry {
        std::string_view name;  // kept by this object
        uint32_t addr;
    };
    // Every name whose address `wanted` takes, with that address, once: a
    // later record of a name (in a later file, or further down the same one)
    // hides the earlier ones, whatever their addresses. In the order of the
    // files and of their records.
    template <class Wanted>
    std::vector<entry> visible_where(Wanted wanted) const {
        std::vector<const symbol*> candidates;  // newest first
        for (const symbol* s = list_.head()->next; s; s = s->next)
            if (wanted(s->addr)) candidates.push_back(s);
        return visible_of(candidates);
    }
private:
    // Those of `candidates` (records of the list, newest first) that no
    // newer record of the list hides, oldest first.
    std::vector<entry> visible_of(const std::vector<const symbol*>& candidates) const;

    symbol_list list_;
};

// A name at a labelled address that the listing does not use.
struct unused_name {
    std::string_view name;
    uint32_t addr;
    name_fault fault;
};

}  // namespace dunvik
