// Names that the source gives to values and registers: constants
// (`NAME = value`, `.equ NAME, value`, `.set NAME, value`) and register
// names (`.equ vzero, v0`, `.equ k1, v5[15]`). Each pass sets them line by
// line, so a use sees the value set last above it; `=` and `.equ` set a
// name once, `.set` as often as the source likes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "keyed_hash.h"

namespace kovel {

// The registers a register name stands for, by the kind of register read
// where the name is used: -1 where its text is no register of that kind
// ("v0" is scalar register 2 and vector register 0).
struct register_spelling {
    int8_t scalar = -1;
    int8_t vector = -1;
    int8_t cop0 = -1;
    bool has_flag = false;  // a FLAG number
    bool has_element = false;  // a vector register with its element ("v5[15]")
    int32_t flag = 0;
    int32_t element = 0;
};

struct named_value {
    std::string_view name;  // a text of the source
    int64_t value = 0;      // a constant's value, as set last
    register_spelling regs;
    bool is_register = false;  // a register name, not a value
    bool once = true;          // set by `=` or `.equ`, which set a name once
    bool set = false;          // set in the current pass, above the line being read
    // The value could be computed in this pass: the first pass knows no
    // label further down, and leaves a constant that needs one unknown.
    bool known = false;
    bool predefined = false;  // given before the source (-D): set above line 1, to `predefined_value`
    int64_t predefined_value = 0;
    int64_t line = 0;     // the line of its first definition (0 for a predefined one)
    uint32_t line_at = 0;  // where the line it was set on last starts in the source
};

// The hash of a name under the key of the process when the table was made.
struct keyed_name_hash {
    hash_key key = process_hash_key();
    size_t operator()(std::string_view s) const { return size_t(keyed_hash(s, key)); }
};

// The names of one assembly, in the order of their first definitions.
class constant_table {
public:
    bool empty() const { return count_ == 0; }
    named_value* find(std::string_view name) {
        const auto it = index_.find(name);
        return it == index_.end() ? nullptr : &entries_[it->second];
    }
    const named_value* find(std::string_view name) const {
        const auto it = index_.find(name);
        return it == index_.end() ? nullptr : &entries_[it->second];
    }
    // A name not in the table yet.
    named_value& add(std::string_view name) {
        index_.emplace(name, uint32_t(entries_.size()));
        named_value& v = entries_.emplace_back();
        v.name = name;
        ++count_;
        return v;
    }
    // A new pass: no name is set above its first line but those given
    // before the source, with the values given.
    void begin_pass() {
        for (named_value& v : entries_) {
            v.set = v.predefined;
            if (v.predefined) {
                v.value = v.predefined_value;
                v.is_register = false;
                v.known = true;
            }
        }
    }
    const std::deque<named_value>& entries() const { return entries_; }

private:
    std::deque<named_value> entries_;  // never moved: finds stay valid as names are added
    std::unordered_map<std::string_view, uint32_t, keyed_name_hash> index_;
    size_t count_ = 0;  // entries_.size(), read where no name has been defined yet
};

struct assembler;

// The three ways of setting a name.
enum class definition_kind : uint8_t {
    equ,     // `.equ NAME, value`: once
    set,     // `.set NAME, value`: again and again
    assign,  // `NAME = value`: once
};

// Whether `text` (which begins with no white space) is `NAME = value`: a
// token without ":" and then "=" (not "=="); gives the name and the value's
// text.
bool split_assignment(std::string_view text, std::string_view& name, std::string_view& value);

// Sets `name` to the value or register that `value` (a text of the current
// line) is, in the current pass: a register's spelling, a register name,
// either with an element in brackets, or "FLAG" and a number make a
// register name; anything else is an expression. The first pass checks the
// name (a new constant's or a `.set` one's) and leaves a value it cannot
// compute yet (a label further down) unknown; the second reports every
// error of the value. Throws source_error.
void define_name(assembler& a, definition_kind kind, std::string_view name, std::string_view value);

}  // namespace kovel
