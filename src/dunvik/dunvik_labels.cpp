// Label discovery: the start address, branch targets and jump targets of an
// image, each recorded once, the first kind recorded for an address winning.
#include "dunvik_labels.h"

#include <algorithm>
#include <cstring>

#include "dunvik_output.h"
#include "dunvik_table.h"

namespace dunvik {

using namespace rsp;

namespace {
// Words a 64-bit entry of the inside array covers.
constexpr uint32_t WORDS_PER_ENTRY = 32;
}  // namespace

// Bytes past the last whole word stay out of span_ and are only noted in tail_: a size of 10 gives
// a span of 8 and tail_ true.
label_set::label_set(uint32_t pc, size_t size)
    : pc_(pc),
      span_(uint32_t(size - size % 4)),
      wrap_(size <= SLICE_LIMIT),
      tail_(size % 4 != 0),
      key_(process_hash_key()) {
    inside_.assign((span_ / 4 + WORDS_PER_ENTRY - 1) / WORDS_PER_ENTRY, 0);
}

sym_type label_set::listed_at(uint32_t addr) const {
    // The unsigned difference turns an address below pc_ into a large offset, so one comparison
    // checks both ends.
    const uint32_t off = addr - pc_;
    if ((off < span_ && off % 4 == 0) || (tail_ && off == span_)) return at(addr);
    return sym_type::unknown;
}

// Probes from the address's slot until it meets the address or a free slot, which exists because
// add keeps at least half the slots free. The early return keeps an empty table, which has no
// valid mask, from being probed.
sym_type label_set::outside_at(uint32_t addr) const {
    if (outside_count_ == 0) return sym_type::unknown;
    const size_t mask = outside_addr_.size() - 1;
    for (size_t i = slot_of(addr, mask);; i = (i + 1) & mask) {
        if (outside_kind_[i] == 0) return sym_type::unknown;
        if (outside_addr_[i] == addr) return sym_type(outside_kind_[i]);
    }
}

// A slot depends on the mask, so every entry is filed anew. Sizes start at 64 and double, staying
// the powers of two that the mask needs. The old entries are distinct, so no addresses are
// compared.
void label_set::grow_outside() {
    std::vector<uint32_t> addrs(outside_addr_.empty() ? 64 : 2 * outside_addr_.size(), 0);
    std::vector<uint8_t> kinds(addrs.size(), 0);
    const size_t mask = addrs.size() - 1;
    for (size_t j = 0; j < outside_addr_.size(); ++j) {
        if (outside_kind_[j] == 0) continue;
        size_t i = slot_of(outside_addr_[j], mask);
        while (kinds[i] != 0) i = (i + 1) & mask;
        addrs[i] = outside_addr_[j];
        kinds[i] = outside_kind_[j];
    }
    outside_addr_.swap(addrs);
    outside_kind_.swap(kinds);
}

// An offset d inside the image picks entry d / 128 and a two-bit field in it: 132, which is word
// 33, goes to entry 1 at shift 2. A field already set is left alone.
void label_set::add(uint32_t addr, sym_type type) {
    const uint32_t d = addr - pc_;
    if (d < span_ && d % 4 == 0) {
        uint64_t& entry = inside_[d >> 7];
        const unsigned shift = (d >> 1) & 62;
        if ((entry >> shift) & 3) return;
        entry |= uint64_t(type) << shift;
        ++count_;
        return;
    }
    // The new entry is counted before the probe, so a free slot is sure to be found: with 64
    // slots, the 33rd entry grows the table to 128.
    if (2 * (outside_count_ + 1) > outside_addr_.size()) grow_outside();
    const size_t mask = outside_addr_.size() - 1;
    size_t i = slot_of(addr, mask);
    for (; outside_kind_[i] != 0; i = (i + 1) & mask)
        if (outside_addr_[i] == addr) return;
    outside_addr_[i] = addr;
    outside_kind_[i] = uint8_t(type);
    ++outside_count_;
    ++count_;
}

void label_set::label_addb(uint32_t addr) { add(addr, sym_type::branch); }

void label_set::label_addj(uint32_t addr) { add(addr, sym_type::func); }

void label_set::name_labels(const symbol_names& names, std::vector<unused_name>& unused) {
    for (const symbol_names::entry& e : names.visible_where([&](uint32_t addr) { return at(addr) != sym_type::unknown; })) {
        if (e.name == START_SYMBOL) continue;
        // A name that cannot be used does not occupy the address, so a later name of the same
        // address can still get it.
        if (const name_fault f = label_name_fault(e.name, e.addr); f != name_fault::none) {
            unused.push_back({e.name, e.addr, f});
            continue;
        }
        if (2 * (named_count_ + 1) > named_addr_.size()) {
            // Grown as the outside table is: twice the slots, everything filed anew.
            std::vector<uint32_t> addrs(named_addr_.empty() ? 64 : 2 * named_addr_.size(), 0);
            std::vector<std::string_view> texts(addrs.size());
            const size_t mask = addrs.size() - 1;
            for (size_t j = 0; j < named_addr_.size(); ++j) {
                if (named_text_[j].empty()) continue;
                size_t i = slot_of(named_addr_[j], mask);
                while (!texts[i].empty()) i = (i + 1) & mask;
                addrs[i] = named_addr_[j];
                texts[i] = named_text_[j];
            }
            named_addr_.swap(addrs);
            named_text_.swap(texts);
        }
        const size_t mask = named_addr_.size() - 1;
        size_t i = slot_of(e.addr, mask);
        bool taken = false;
        for (; !named_text_[i].empty(); i = (i + 1) & mask)
            if (named_addr_[i] == e.addr) {
                taken = true;  // an earlier name of the address has it
                break;
            }
        if (taken) continue;
        named_addr_[i] = e.addr;
        named_text_[i] = e.name;
        ++named_count_;
        if (named_inside_.empty()) named_inside_.assign((span_ / 4 + 63) / 64, 0);
        if (const uint32_t d = e.addr - pc_; d < span_ && d % 4 == 0) named_inside_[d >> 8] |= uint64_t(1) << ((d >> 2) & 63);
    }
}

// Needs at least one filed name, since an empty table has no valid mask. Addresses that are not
// words of the image can come here without a name; their probe ends at a free slot and the
// listing's own name is written.
size_t label_set::write_given_name(char* out, sym_type type, uint32_t addr) const {
    const size_t mask = named_addr_.size() - 1;
    for (size_t i = slot_of(addr, mask); !named_text_[i].empty(); i = (i + 1) & mask) {
        if (named_addr_[i] != addr) continue;
        std::memcpy(out, named_text_[i].data(), named_text_[i].size());
        out[named_text_[i].size()] = '\0';
        return named_text_[i].size();
    }
    return label_name(out, type, addr);
}

// With pc_ at 0x04001000 and a span of 0x200, a jump to 0x1080 gives d = 0x80 and lands at
// 0x04001080, while one to 0x1300 gives 0x300, past the span, and is returned unchanged.
uint32_t label_set::jump_lands(uint32_t target) const {
    if (!wrap_) return target;
    // The image spans at most IMEM_SPAN bytes, so at most one of its words
    // lies at the target modulo IMEM_SPAN (the target itself, if it is one).
    const uint32_t d = (target - pc_) & (IMEM_SPAN - 1);
    if (d % 4 == 0 && d < span_) return pc_ + d;
    return target;
}

namespace {
// The target that each row's word names: a branch target, a jump target,
// or none.
enum class target_of : uint8_t { none, branch, jump };
struct row_targets {
    target_of row[RSP_OP_COUNT];
    uint64_t opcodes;  // the opcodes of the rows that name one: only their words are decoded by the scan
};
constexpr row_targets TARGETS = [] {
    row_targets t{};
    for (size_t i = 0; i < RSP_OP_COUNT; ++i) {
        const op_row& r = RSP_OPS[i];
        for (uint8_t o = 0; o < r.ops.count; ++o) {
            const operand_kind& k = kind_of(r.ops.kind[o]);
            for (uint8_t j = 0; j < k.part_count; ++j) {
                if (k.part[j].syntax == part_syntax::branch) t.row[i] = target_of::branch;
                if (k.part[j].syntax == part_syntax::jump) t.row[i] = target_of::jump;
            }
        }
        // Rows that share this opcode but name no target still pass the scan's filter; their entry
        // of none sorts them out there.
        if (t.row[i] != target_of::none) t.opcodes |= uint64_t(1) << OPCODE(r.match);
    }
    return t;
}();
}  // namespace

void label_set::set_data(std::vector<std::pair<uint32_t, uint32_t>> spans) {
    data_spans_ = std::move(spans);
    data_words_.clear();
    for (const auto& [from, to] : data_spans_) {
        if (from >= span_) continue;
        if (data_words_.empty()) data_words_.assign((span_ / 4 + 63) / 64, 0);
        const uint32_t last = std::min(to, span_) - 1;
        // A word touched only in part is marked too: a span from 6 to 9 has 8 as its last byte and
        // marks words 1 and 2.
        for (uint32_t w = from / 4; w <= last / 4; ++w) data_words_[w >> 6] |= uint64_t(1) << (w & 63);
    }
}

// Finds the first span that ends after off by binary search, which relies on the spans being
// sorted and apart. With a span from 6 to 12, offset 4 fails because the span begins later, and
// offset 8 passes with exactly 4 bytes left.
bool label_set::all_data(uint32_t off) const {
    auto it = std::upper_bound(data_spans_.begin(), data_spans_.end(), off,
                               [](uint32_t o, const std::pair<uint32_t, uint32_t>& s) { return o < s.second; });
    return it != data_spans_.end() && it->first <= off && it->second - off >= 4;
}

void label_set::rsp_get_labels(const uint8_t* buff) {
    // Recorded before the scan so that the start address stays a function even if a branch targets
    // it.
    label_addj(pc_);
    if (data_words_.empty())
        scan<false>(buff);
    else
        scan<true>(buff);
}

template <bool data>
void label_set::scan(const uint8_t* buff) {
    for (uint32_t off = 0; off < span_; off += 4) {
        const uint32_t addr = pc_ + off;
        const uint32_t w = U32(buff + off);
        if constexpr (data) {
            if (data_word(off)) {
                // A jump table's entry names its target.
                if (code_word(w) && all_data(off)) label_addb(w);
                continue;
            }
        }
        if (!(TARGETS.opcodes >> OPCODE(w) & 1)) continue;
        switch (TARGETS.row[find_row_index(w)]) {
            case target_of::branch:
                label_addb(BRANCH_TARGET(addr, w));
                break;
            case target_of::jump:
                // Words are scanned in rising order, so a target that an earlier branch has
                // recorded keeps the branch kind when a jump names it here.
                label_addj(jump_lands(JUMP_TARGET(w)));
                break;
            case target_of::none:
                break;
        }
    }
}

}  // namespace dunvik
