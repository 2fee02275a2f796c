#include "sym.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "number.h"

symbol_list::symbol_list(std::string_view head_name, uint32_t head_addr) : key_(process_hash_key()) {
    chunks_.push_back(std::make_unique<symbol[]>(CHUNK));
    count_ = 1;
    head_ = &record(0);
    head_->name = keep_name(head_name);
    head_->addr = head_addr;
}

std::string_view symbol_list::keep_name(std::string_view name) {
    if (name_blocks_.empty() || name.size() > name_block_size_ - name_block_used_) {
        name_block_size_ = std::max(NAME_BLOCK, name.size());
        name_blocks_.push_back(std::make_unique_for_overwrite<char[]>(name_block_size_));
        name_block_used_ = 0;
    }
    char* const at = name_blocks_.back().get() + name_block_used_;
    std::memcpy(at, name.data(), name.size());
    name_block_used_ += name.size();
    return std::string_view(at, name.size());
}

const symbol* symbol_list::sym_add(std::string_view name, uint32_t addr, sym_type type) {
    if (count_ == chunks_.size() * CHUNK) chunks_.push_back(std::make_unique<symbol[]>(CHUNK));
    const uint32_t number = uint32_t(count_++);
    symbol& s = record(number);
    s.name = keep_name(name);
    s.addr = addr;
    s.type = type;
    s.next = head_->next;
    head_->next = &s;
    const unsigned c = name.empty() ? 0u : uint8_t(name[0]);
    first_chars_[c >> 6] |= uint64_t(1) << (c & 63);
    return &s;
}

namespace {

uint32_t name_tag(uint64_t hash, size_t length) { return (uint32_t(hash) & 0xFFFFFF00u) | uint32_t(length); }
// The first slot to look at among `slots`: the hash's high half scaled to
// the table (any size will do).
size_t name_place(uint64_t hash, size_t slots) { return size_t(((hash >> 32) * uint64_t(slots)) >> 32); }
size_t next_place(size_t i, size_t slots) { return i + 1 == slots ? 0 : i + 1; }

}  // namespace

const symbol_list::name_slot* symbol_list::find_slot(std::string_view name) const {
    if (!may_start(name) || name.size() > SYM_NAME_MAX) return nullptr;
    if (indexed_ < count_) index_pending();
    if (by_name_.empty()) return nullptr;
    const uint64_t hash = keyed_hash(name, key_);
    const uint32_t tag = name_tag(hash, name.size());
    const bool short_name = name.size() <= SLOT_TEXT;
    const size_t slots = by_name_.size();
    for (size_t i = name_place(hash, slots);; i = next_place(i, slots)) {
        const name_slot& slot = by_name_[i];
        if (slot.record == 0) return nullptr;
        // Equal tags mean equal lengths.
        if (slot.tag == tag && (short_name ? std::memcmp(slot.text, name.data(), name.size()) == 0
                                           : record(slot.record).name == name))
            return &slot;
    }
}

const symbol* symbol_list::find_name(std::string_view name) const {
    const name_slot* slot = find_slot(name);
    return slot ? &record(slot->record) : nullptr;
}

bool symbol_list::indexed_addr(std::string_view name, uint32_t& addr) const {
    if (const name_slot* slot = find_slot(name)) {
        addr = slot->addr;
        return true;
    }
    return aside_ && aside_(aside_context_, name, addr);
}

void symbol_list::sym_hide(uint32_t number) {
    // Filed first, so that no later filing brings the record back.
    if (indexed_ < count_) index_pending();
    if (const name_slot* slot = find_slot(record(number).name); slot && slot->record == number)
        by_name_[size_t(slot - by_name_.data())].tag = HIDDEN_TAG;
}

// Files `slot` under `hash`: in a free slot, or over the slot of an older
// record of the same name (the newest record of a name answers for it).
uint32_t symbol_list::place(const name_slot& slot, uint64_t hash) const {
    const size_t slots = by_name_.size();
    for (size_t i = name_place(hash, slots);; i = next_place(i, slots)) {
        name_slot& at = by_name_[i];
        if (at.record == 0) {
            at = slot;
            ++names_;
            return 0;
        }
        if (at.tag == slot.tag && std::memcmp(at.text, slot.text, SLOT_TEXT) == 0 &&
            record(at.record).name == record(slot.record).name) {
            const uint32_t older = at.record;
            at = slot;
            return older;
        }
    }
}

void symbol_list::watch_repeats(uint32_t from) {
    repeat_from_ = from;
    repeat_ = {};
    // Records from `from` on that are indexed already are filed again, and
    // watched this time.
    if (indexed_ > from) {
        by_name_.clear();
        names_ = 0;
        indexed_ = 1;
    }
}

symbol_list::name_repeat symbol_list::first_repeat() const {
    if (indexed_ < count_) index_pending();
    return repeat_;
}

void symbol_list::index_pending() const {
    // Room for every pending record as a name of its own, in one step.
    const size_t pending = count_ - indexed_;
    if (3 * (names_ + pending) > 2 * by_name_.size()) grow_names(names_ + pending);
    // In blocks: the slots of a block are asked for from memory together,
    // then filled in the records' order.
    constexpr size_t BLOCK = 32;
    uint64_t hashes[BLOCK];
    const size_t slots = by_name_.size();
    while (indexed_ < count_) {
        const size_t n = std::min(BLOCK, count_ - indexed_);
        for (size_t k = 0; k < n; ++k) {
            hashes[k] = keyed_hash(record(uint32_t(indexed_ + k)).name, key_);
            __builtin_prefetch(&by_name_[name_place(hashes[k], slots)], 1);
        }
        for (size_t k = 0; k < n; ++k) {
            const uint32_t number = uint32_t(indexed_ + k);
            const symbol& s = record(number);
            name_slot slot{name_tag(hashes[k], s.name.size()), number, s.addr, {}};
            std::memcpy(slot.text, s.name.data(), std::min(s.name.size(), SLOT_TEXT));
            const uint32_t older = place(slot, hashes[k]);
            // Records are filed in their order: the first repeat found is the first there is.
            if (older >= repeat_from_ && repeat_.later == 0) repeat_ = {number, older};
        }
        indexed_ += n;
    }
}

void symbol_list::grow_names(size_t names) const {
    // At most two thirds of the slots used, and at least twice the slots
    // there were: names indexed one at a time between lookups (a label, a
    // lookup of it, the next label...) grow the index a bounded number of
    // times, not once a name.
    const size_t size = std::max<size_t>({64, names + names / 2 + 1, 2 * by_name_.size()});
    std::vector<name_slot> old(size, name_slot{0, 0, 0, {}});
    old.swap(by_name_);
    names_ = 0;
    for (const name_slot& slot : old) {
        if (slot.record == 0 || slot.tag == HIDDEN_TAG) continue;
        place(slot, keyed_hash(record(slot.record).name, key_));
    }
}

int sym_fread(symbol_list& list, std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    auto pass_space = [&] {
        while (i < n && is_c_space(text[i])) ++i;
    };
    auto word = [&] {
        size_t b = i;
        while (i < n && !is_c_space(text[i])) ++i;
        return text.substr(b, i - b);
    };
    for (;;) {
        pass_space();
        if (i >= n) return 0;  // nothing but white space remains
        std::string_view name = word();
        pass_space();
        if (i >= n || text[i] != '=') return -1;  // not a record
        ++i;
        pass_space();
        if (i >= n) return -1;
        std::string_view field = word();
        if (name.size() > SYM_NAME_MAX) return -1;
        number_read num = read_number(field, 0);
        // Every address the writer can write reads back: -2^31 .. 2^32-1, modulo 2^32.
        if (!num.digits || num.value < INT32_MIN || num.value > int64_t(UINT32_MAX)) return -1;
        list.sym_add(name, uint32_t(num.value));
    }
}

void append_symbol_file(const symbol_list& list, std::string& out) {
    char buf[32];
    // A name that stands in the list more than once is written once, with
    // the record that a lookup finds: the first from the head on, which is
    // the record a lookup of its name answers with.
    for (const symbol* s = list.head(); s; s = s->next) {
        if (s->name.empty() || list.sym_get(s->name) != s) continue;
        out += s->name;
        int len = std::snprintf(buf, sizeof buf, " = 0x%08x;\n", unsigned(s->addr));
        out.append(buf, size_t(len));
    }
}
