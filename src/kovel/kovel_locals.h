// Local labels. A numeric label ("1:", digits only) may be defined any
// number of times; "1b" names its nearest definition at or above the
// referring line, "1f" its nearest one below. An "@@name" label holds
// within its scope, the stretch between two other labels (neither numeric
// nor "@@"), and may be defined again in another scope. Neither kind is
// written to the symbol file.
//
// A numeric label defined once and never written as "Nb" or "Nf" stays an
// ordinary label (its name hides the number where a name comes first).
// Once it is local (defined more than once, or written as "Nb"/"Nf"), a
// plain N is the number N. Which numbers the source writes as "Nb"/"Nf" is
// found when it defines its first numeric label, so that a label written
// so is local from its first definition on, in both passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kovel {

struct assembler;

struct local_labels {
    struct numeric_definition {
        uint32_t place;  // the number of texts laid out before it
        uint32_t addr;
    };
    struct numeric {
        std::vector<numeric_definition> defs;  // in source order
        uint32_t first_record = 0;             // the symbol record of the first; 0: none (written as "Nb"/"Nf")
    };
    struct scoped_definition {
        uint32_t scope;  // the number of other labels defined before it
        uint32_t addr;
        int64_t line;  // its line's number, as messages give it
    };
    // By name (names in the source).
    std::unordered_map<std::string_view, numeric> numbers;
    std::unordered_map<std::string_view, std::vector<scoped_definition>> scoped;
    // The numbers written as "Nb" or "Nf" somewhere in the source (outside
    // comments and strings), once `referred_found`; each with the newest
    // symbol record of its name that stood before its first definition (read
    // with -X), which that definition hides, or 0.
    std::unordered_map<std::string_view, uint32_t> referred;
    bool referred_found = false;
    uint32_t first_label = 0;           // pass_record::first_label of the first pass that defined them
    size_t local_count = 0;             // local labels defined so far by that first pass
    std::vector<uint32_t> ordinary_at;  // where the other labels stand among the laid-out texts, for the second pass
    // The line and the name of the last warning about a name, which is
    // given once a line (an operand may be read twice to find its end).
    uint32_t warned_at = UINT32_MAX;
    std::string warned_name;

    void clear();
};

inline bool numeric_label_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}
inline bool scoped_label_name(std::string_view name) {
    return name.size() > 2 && name[0] == '@' && name[1] == '@';
}
inline bool local_label_name(std::string_view name) { return numeric_label_name(name) || scoped_label_name(name); }

// While the labels of the source are walked in order (see walk_labels):
// which of them are records of the symbol list, one each in the order of
// the records. An "@@" label is none, nor a numeric label that is not its
// number's first.
class label_records {
public:
    explicit label_records(const assembler& a);
    bool has_record(std::string_view name);

private:
    const local_labels* locals_;
    std::unordered_set<std::string_view> numbers_;
};

// Defines the label `name` at pc_curr when it is a local label's name;
// false (nothing done) for any other name. Throws source_error.
bool define_local_label(assembler& a, std::string_view name);
// The end of the first pass: where the other labels stand is found.
void local_labels_laid(assembler& a);

// A reference "Nb" or "Nf" (`ref`: the digits and the letter), read on the
// current line: its address; `not_yet` in the first pass for a definition
// that may stand further down; `none` where there is none.
enum class local_found : uint8_t { found, not_yet, none };
local_found numeric_reference(assembler& a, std::string_view ref, uint32_t& addr);

// Where the labels that are not local stand among the texts the first pass
// laid out (the number of texts laid out before each, in order).
void ordinary_label_places(const assembler& a, std::vector<uint32_t>& out);

}  // namespace kovel
