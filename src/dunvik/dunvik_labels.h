// The label set of one image: branch targets (local labels, "l_0x%08X")
// and jump targets and the start address (functions, "func_0x%08X").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dunvik_symbols.h"
#include "keyed_hash.h"
#include "sym.h"

namespace dunvik {

// The RSP's program counter has 12 bits: a jump lands at its target modulo
// this span of instruction memory.
inline constexpr uint32_t IMEM_SPAN = 0x1000;

namespace detail {
// Two upper-case hexadecimal digits for every byte value.
struct hex_pairs {
    char digit[256][2];
    constexpr hex_pairs() : digit() {
        constexpr char HEX[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            digit[b][0] = HEX[b >> 4];
            digit[b][1] = HEX[b & 15];
        }
    }
};
inline constexpr hex_pairs HEX_PAIRS;
}  // namespace detail

// The listing's own name of the label of kind `type` at `addr` ("l_0x%08X"
// or "func_0x%08X"), written into `out` (at least 16 bytes); returns its
// length. Inline: the listing loop writes one for every label line.
[[gnu::always_inline]] inline size_t label_name(char* out, sym_type type, uint32_t addr) {
    const bool func = type == sym_type::func;
    std::memcpy(out, func ? "func_0x" : "l_0x", func ? 7 : 4);
    char* p = out + (func ? 7 : 4);
    for (int shift = 24; shift >= 0; shift -= 8, p += 2)
        std::memcpy(p, detail::HEX_PAIRS.digit[(addr >> shift) & 0xFF], 2);
    *p = '\0';
    return size_t(p - out);
}

// The first label recorded for an address stays. A label is its address
// and its kind (its name is written from them when it is printed): the
// kinds of the image's own words stand in an array over the words, two bits
// each, and targets outside the image (or between its words) in a small
// open-addressing table under a keyed hash (keyed_hash.h), so a lookup costs
// the same for any image and any choice of targets.
class label_set {
public:
    // The image: `size` bytes whose first word lies at `pc`.
    label_set(uint32_t pc, size_t size);

    // The bytes at the image offsets of `spans` (sorted, apart, each
    // [from, to) within the image) are data, and so is every whole word that
    // holds one of them. To be set before the scan.
    void set_data(std::vector<std::pair<uint32_t, uint32_t>> spans);
    // Whether the data covers all four bytes of the whole word at image
    // offset `off`, which is data.
    bool all_data(uint32_t off) const;
    // Whether the whole word at image offset `off` is data.
    bool data_word(uint32_t off) const {
        return !data_words_.empty() && (data_words_[off >> 8] >> ((off >> 2) & 63) & 1);
    }
    // Whether `addr` is the address of a whole word of the image that is no
    // data.
    bool code_word(uint32_t addr) const {
        const uint32_t d = addr - pc_;
        return d < span_ && d % 4 == 0 && !data_word(d);
    }
    const std::vector<std::pair<uint32_t, uint32_t>>& data_spans() const { return data_spans_; }

    // Records the start address and every branch and jump target of the
    // image's whole words that are no data, and every word that the data
    // covers whole whose value is the address of a code word (a local
    // label).
    void rsp_get_labels(const uint8_t* buff);
    void label_addb(uint32_t addr);
    void label_addj(uint32_t addr);

    // Where a j/jal to `target` lands: the target itself, or, in an image of
    // at most SLICE_LIMIT bytes in which the target is no word, the word at
    // the target modulo IMEM_SPAN when there is one.
    uint32_t jump_lands(uint32_t target) const;

    // The kind of the label at `addr` (`branch` or `func`), or `unknown`
    // when the address has none.
    [[gnu::always_inline]] sym_type at(uint32_t addr) const {
        const uint32_t d = addr - pc_;
        if (d < span_ && d % 4 == 0) return sym_type((inside_[d >> 7] >> ((d >> 1) & 62)) & 3);
        return outside_at(addr);
    }
    size_t count() const { return count_; }
    // Whether some label has a name from a symbol file.
    bool has_names() const { return named_count_ != 0; }
    // The bytes of the image's whole words that the word index covers.
    uint32_t span() const { return span_; }
    // Whether any of the 32 words from byte 128 * k of the image on has a
    // label (128 * k below span()).
    bool any_in_32(size_t k) const { return inside_[k] != 0; }
    // The label at `addr` when the listing writes its label line (at a word
    // of the image, or where its trailing bytes begin), or `unknown`.
    sym_type listed_at(uint32_t addr) const;

    // Gives the labels names from `names` (after the scan): a labelled
    // address takes the first of its names, in their order, that can be a
    // label (label_name_fault). The names of labelled addresses that cannot
    // be are added to `unused`, in their order; START_SYMBOL is passed over.
    // The names must outlive the label set.
    void name_labels(const symbol_names& names, std::vector<unused_name>& unused);

    // The name of the label of kind `type` at `addr`: its name from a symbol
    // file, else "l_0x%08X" or "func_0x%08X"; written into `out` (room for
    // LABEL_NAME_ROOM bytes); returns its length.
    [[gnu::always_inline]] size_t write_name(char* out, sym_type type, uint32_t addr) const {
        if (named_count_ == 0 || !may_be_named(addr)) return label_name(out, type, addr);
        return write_given_name(out, type, addr);
    }

private:
    // The words of the scan; `data`: whether some are data.
    template <bool data>
    void scan(const uint8_t* buff);
    void add(uint32_t addr, sym_type type);
    sym_type outside_at(uint32_t addr) const;
    void grow_outside();
    size_t slot_of(uint32_t addr, size_t mask) const { return size_t(keyed_hash(addr, key_)) & mask; }
    size_t write_given_name(char* out, sym_type type, uint32_t addr) const;
    // False when `addr`, a word of the image, has no name (the other
    // addresses are looked up in the named table).
    bool may_be_named(uint32_t addr) const {
        const uint32_t d = addr - pc_;
        if (d < span_ && d % 4 == 0) return named_inside_[d >> 8] >> ((d >> 2) & 63) & 1;
        return true;
    }

    uint32_t pc_;
    uint32_t span_;  // bytes of whole words
    bool wrap_;
    bool tail_;  // bytes follow the last whole word
    size_t count_ = 0;
    std::vector<uint64_t> inside_;  // two bits per word of the image: 0 none, else the sym_type
    std::vector<uint64_t> data_words_;  // one bit per word; empty when there is no data
    std::vector<std::pair<uint32_t, uint32_t>> data_spans_;
    // Targets outside the image: a power of two of slots, at most half used;
    // a slot's kind 0 marks it free.
    std::vector<uint32_t> outside_addr_;
    std::vector<uint8_t> outside_kind_;
    size_t outside_count_ = 0;
    hash_key key_;  // the outside table's and the named table's
    // The labels that have a name from a symbol file, in a table of the
    // outside table's kind (an empty name marks a free slot).
    std::vector<uint32_t> named_addr_;
    std::vector<std::string_view> named_text_;
    size_t named_count_ = 0;
    std::vector<uint64_t> named_inside_;  // one bit per word of the image: it has a name
};

// The room a label's name is written into.
inline constexpr size_t LABEL_NAME_ROOM = SYM_NAME_MAX + 1;

}  // namespace dunvik
