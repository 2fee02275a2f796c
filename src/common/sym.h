// The assembler's symbol list: named addresses in a singly linked list behind
// a head record. New records go directly behind the head, and a lookup
// answers with the first match from the head on, so the newest of several
// records with the same name wins (after the head itself). A name index
// stands beside the list so that lookups never walk it: a flat
// open-addressing table that keeps the newest record of each name, found
// with one hash of the name. It is brought up to date at the first lookup
// after new records (the assembler adds all its labels before it looks any
// up), sized once for all of them; each slot holds the record's address and
// the first characters of its name, so a lookup of a short name reads
// nothing but its slot. The index hashes names with a key of its own
// (keyed_hash.h), drawn at random for each process, so that no choice of
// names makes their lookups probe one long run of slots.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "keyed_hash.h"

// The kind of a label: the assembler's labels are all `unknown`; the
// disassembler names branch targets and functions by it.
enum class sym_type : int { unknown = 0, branch = 1, func = 2 };
// The longest name a record holds.
inline constexpr size_t SYM_NAME_MAX = 63;

struct symbol {
    symbol* next = nullptr;
    std::string_view name;  // at most SYM_NAME_MAX characters, kept by the list; empty for an unnamed record
    uint32_t addr = 0;
    sym_type type = sym_type::unknown;
};

// A list known by its head record; it owns every record and releases them all
// when it goes away.
class symbol_list {
public:
    symbol_list(std::string_view head_name, uint32_t head_addr);
    symbol_list(const symbol_list&) = delete;
    symbol_list& operator=(const symbol_list&) = delete;

    symbol* head() { return head_; }
    const symbol* head() const { return head_; }

    // Links a new record directly behind the head. `name` must hold at most
    // SYM_NAME_MAX characters (callers check the limit and report it). A
    // record's name and address stay as they were added.
    const symbol* sym_add(std::string_view name, uint32_t addr, sym_type type = sym_type::unknown);
    // Record number `record` (see newest_record) is found by its name no
    // more (nor is an older record of that name). It stays in the list.
    void sym_hide(uint32_t record);
    // Names that no record answers for, but `aside` may: sym_addr asks it
    // about a name it finds no record of, when the name starts with a
    // character that a record's name starts with or that allow_start
    // allowed. `context` goes with the call.
    using aside_lookup = bool (*)(void* context, std::string_view name, uint32_t& addr);
    void set_aside(aside_lookup aside, void* context) {
        aside_ = aside;
        aside_context_ = context;
    }
    void allow_start(char c) { first_chars_[uint8_t(c) >> 6] |= uint64_t(1) << (uint8_t(c) & 63); }

    // The first record from the head on whose name equals `name`, or none.
    const symbol* sym_get(std::string_view name) const {
        if (head_->name == name) return head_;
        return find_name(name);
    }

    // The address of sym_get(name), read from the name index; false when
    // sym_get would find no record.
    bool sym_addr(std::string_view name, uint32_t& addr) const {
        if (name.size() == head_->name.size() && head_->name == name) {
            addr = head_->addr;
            return true;
        }
        // No record behind the head has a name that starts like this one (a
        // number, most often): only the head could have answered.
        if (!may_start(name)) return false;
        return indexed_addr(name, addr);
    }

    size_t size() const { return count_; }

    // The number of the newest record named `name` behind the head (records
    // are numbered in the order they were added, the head as 0), or 0.
    uint32_t newest_record(std::string_view name) const {
        const name_slot* slot = find_slot(name);
        return slot ? slot->record : 0;
    }

    // Names given twice. Records are numbered in the order they were added,
    // the head as 0. After watch_repeats(from), the list notes the first
    // record numbered `from` or later whose name a record numbered `from` or
    // later already has; first_repeat() gives its number and that of the
    // last such record before it (both 0 when there is none), once every
    // record has been indexed. Records before `from` do not count, so a
    // name of theirs may come again.
    struct name_repeat {
        uint32_t later = 0, earlier = 0;
    };
    void watch_repeats(uint32_t from);
    name_repeat first_repeat() const;

    // The hash under which the name index of a list made now files `name`.
    static uint64_t name_hash(std::string_view name) { return keyed_hash(name, process_hash_key()); }

private:
    // Whether a name in the name index starts with the first character of
    // `name` (the empty name counts as starting with NUL).
    bool may_start(std::string_view name) const {
        const unsigned c = name.empty() ? 0u : static_cast<unsigned char>(name[0]);
        return (first_chars_[c >> 6] >> (c & 63)) & 1;
    }
    // One slot of the name index: a tag of 24 bits of the name's hash and its
    // length, the record's number (0, the head's, marks a free slot), its
    // address, and the name's first SLOT_TEXT characters (zero beyond its
    // end). A name of at most SLOT_TEXT characters is matched by the slot
    // alone.
    static constexpr size_t SLOT_TEXT = 12;
    struct name_slot {
        uint32_t tag;
        uint32_t record;
        uint32_t addr;
        char text[SLOT_TEXT];
    };
    // sym_addr for a name other than the head's.
    bool indexed_addr(std::string_view name, uint32_t& addr) const;
    // The tag of the slot of a hidden record: no name's (a name's length is
    // below 0xFF). The slot stays taken, so that the runs of slots hold.
    static constexpr uint32_t HIDDEN_TAG = 0xFF;
    // The slot of the newest record named `name` behind the head, or none.
    const name_slot* find_slot(std::string_view name) const;
    // The newest record named `name` behind the head, or none.
    const symbol* find_name(std::string_view name) const;
    // Files the records added since the last lookup in the name index.
    void index_pending() const;
    // Files `slot`; the number of the record whose slot it took over, or 0.
    uint32_t place(const name_slot& slot, uint64_t hash) const;
    void grow_names(size_t names) const;

    symbol& record(uint32_t i) const { return chunks_[i >> CHUNK_BITS][i & (CHUNK - 1)]; }

    // A copy of `name` in the list's own blocks of names, which never move.
    std::string_view keep_name(std::string_view name);

    static constexpr size_t NAME_BLOCK = 16384;
    std::vector<std::unique_ptr<char[]>> name_blocks_;
    size_t name_block_size_ = 0;  // of the last block
    size_t name_block_used_ = 0;

    // The records in chunks that never move; record 0 is the head.
    static constexpr unsigned CHUNK_BITS = 9;
    static constexpr uint32_t CHUNK = uint32_t(1) << CHUNK_BITS;
    std::vector<std::unique_ptr<symbol[]>> chunks_;
    size_t count_ = 0;
    symbol* head_;
    mutable std::vector<name_slot> by_name_;  // at most two thirds of the slots used
    mutable size_t names_ = 0;                // distinct names in by_name_
    mutable size_t indexed_ = 1;              // records before this one are in by_name_
    uint32_t repeat_from_ = UINT32_MAX;       // watch_repeats
    mutable name_repeat repeat_;
    // The first characters of the names behind the head (bit 0 of the first
    // word also stands for the empty name): a name that starts with none of
    // them is not looked for. Numbers need no probe while no name starts
    // with a digit or a sign.
    uint64_t first_chars_[4] = {};
    hash_key key_;  // the name index's
    aside_lookup aside_ = nullptr;
    void* aside_context_ = nullptr;
};

// Reads symbol file records ("name = address") and adds each behind the head.
// 0 on success, -1 on failure; records read before a failure stay.
int sym_fread(symbol_list& list, std::string_view file_text);

// Appends the symbol file of `list` to `out`: every named record from the
// head on, one "%s = 0x%08x;\n" line each; of several records with one name
// only the first (the one lookups find).
void append_symbol_file(const symbol_list& list, std::string& out);
