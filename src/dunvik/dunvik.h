// The disassembler core: the decode table, the label scan and the listing.
//
// Every word is decoded through the instruction table (src/isa/rsp_ops.def).
// A row knows the bits that select it and the bits its text shows (the
// selector bits plus the operand fields its form prints), so a word's bits
// outside its row's read bits never change its line. Decoding writes into a
// fixed line buffer and allocates nothing; the listing is appended to one
// output buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rsp_ops.h"
#include "rsp_regs.h"
#include "rsp_word.h"
#include "keyed_hash.h"
#include "sym.h"

namespace dunvik {

// Without -O a run lists at most this many bytes.
inline constexpr size_t SLICE_LIMIT = 4096;
// The RSP's program counter has 12 bits: a jump lands at its target modulo
// this span of instruction memory.
inline constexpr uint32_t IMEM_SPAN = 0x1000;
// The longest instruction text a line holds.
inline constexpr size_t LINE_TEXT_MAX = 127;

using rsp::form;
// A decode row is a row of the instruction table.
using decode_row = rsp::op_row;

// The whole table, in lookup order.
std::span<const decode_row> decode_rows();
// The row that decodes `word`; every word has one (an `unknown` row at worst).
const decode_row& find_row(uint32_t word);

class label_set;

// A register name of one of the name tables, with its length; the name's
// row has 16 readable bytes.
struct reg_ref {
    const char* text;
    uint8_t len;
};

// A name table (rsp_regs.h) with the length of every name.
struct name_table {
    rsp::reg_names names;
    uint8_t len[rsp::REG_COUNT];

    constexpr explicit name_table(const rsp::reg_names& t) : names(t), len() {
        for (unsigned n = 0; n < rsp::REG_COUNT; ++n)
            while (t.text[n][len[n]]) ++len[n];
    }
    constexpr reg_ref operator[](uint32_t n) const {
        n &= rsp::REG_COUNT - 1;
        return {names.text[n], len[n]};
    }
};
inline constexpr name_table SCALAR_TABLE(rsp::SCALAR_NAMES);
inline constexpr name_table VECTOR_TABLE(rsp::VECTOR_NAMES);
inline constexpr name_table COP0_TABLE(rsp::COP0_NAMES);

// One line of text, written by typed appenders that each produce one piece
// of the listing format; what does not fit LINE_TEXT_MAX is cut. `text` is
// always NUL-terminated.
struct line_buffer {
    // 16 bytes beyond the last character let a piece of up to 16 be stored
    // in one move before the length is cut.
    char text[LINE_TEXT_MAX + 1 + 16];
    size_t len = 0;

    line_buffer() { text[0] = '\0'; }
    void clear() {
        len = 0;
        text[0] = '\0';
    }

    line_buffer& put(char c) {
        if (len < LINE_TEXT_MAX) text[len++] = c;
        text[len] = '\0';
        return *this;
    }
    line_buffer& put(std::string_view s) {
        const size_t n = s.size() < LINE_TEXT_MAX - len ? s.size() : LINE_TEXT_MAX - len;
        for (size_t i = 0; i < n; ++i) text[len + i] = s[i];
        len += n;
        text[len] = '\0';
        return *this;
    }
    // `n` (at most 16) characters from `piece`, which has 16 readable bytes.
    line_buffer& put16(const char* piece, size_t n) {
        std::memcpy(text + len, piece, 16);
        len = len + n < LINE_TEXT_MAX ? len + n : LINE_TEXT_MAX;
        text[len] = '\0';
        return *this;
    }
    // The first `n` (at most 8) characters of `piece`, the first in its
    // lowest byte.
    line_buffer& put_piece8(uint64_t piece, size_t n);
    // The mnemonic left-aligned in a field of 7 characters.
    line_buffer& put_mnemonic(std::string_view m);
    // The mnemonic of a row of the table, the same way.
    line_buffer& put_mnemonic(const decode_row& row);
    // The separator between two operands: ", ".
    line_buffer& put_sep() { return put16(", \0\0\0\0\0\0\0\0\0\0\0\0\0", 2); }
    // A register name from one of the name tables.
    line_buffer& put_reg(reg_ref name) { return put16(name.text, name.len); }
    line_buffer& put_reg(const char* name) {
        while (*name && len < LINE_TEXT_MAX) text[len++] = *name++;
        text[len] = '\0';
        return *this;
    }
    // An unsigned decimal number.
    line_buffer& put_dec(uint32_t v);
    // The low 16 bits as "0x%04X".
    line_buffer& put_hex16(uint32_t v);
    // A signed value as "0x%04x" or "-0x%04x" (magnitude of at most 16 bits shown in full).
    line_buffer& put_signed_hex16(int32_t v);
    // An address as "0x%08X".
    line_buffer& put_hex32(uint32_t v);
    // A 32-bit value as the assembler reads it back: "0x%08X" below 2^31,
    // else "-0x%08X" of its two's complement (numbers must fit 32 signed bits).
    line_buffer& put_int32(uint32_t v);
    // A whole word as printf's "%#08x": "0x" and at least six digits.
    line_buffer& put_word(uint32_t w);
    // A branch or jump target: its label's name, or its address as "0x%08X"
    // when it has none (or there are no labels).
    line_buffer& put_target(const label_set* labels, uint32_t addr);
    // The name of a label of kind `type` at `addr`.
    line_buffer& put_label(sym_type type, uint32_t addr);

private:
    line_buffer& put_hex(uint32_t v, unsigned min_digits, const char* digits);
};

// The labels of one image: branch targets (local labels, "l_0x%08X") and
// jump targets and the start address (functions, "func_0x%08X"). The first
// label recorded for an address stays. A label is its address and its kind
// (its name is written from them when it is printed): the kinds of the
// image's own words stand in an array over the words, two bits each, and
// targets outside the image (or between its words) in a small
// open-addressing table under a keyed hash (keyed_hash.h), so a lookup costs
// the same for any image and any choice of targets.
class label_set {
public:
    // The image: `size` bytes whose first word lies at `pc`.
    label_set(uint32_t pc, size_t size);

    // Records the start address and every branch and jump target of the
    // image's whole words.
    void rsp_get_labels(const uint8_t* buff);
    void label_addb(uint32_t addr);
    void label_addj(uint32_t addr);

    // Where a j/jal to `target` lands: the target itself, or, in an image of
    // at most SLICE_LIMIT bytes in which the target is no word, the word at
    // the target modulo IMEM_SPAN when there is one.
    uint32_t jump_lands(uint32_t target) const;

    // The kind of the label at `addr` (`branch` or `func`), or `unknown`
    // when the address has none.
    sym_type at(uint32_t addr) const {
        const uint32_t d = addr - pc_;
        if (d < span_ && d % 4 == 0) return sym_type((inside_[d >> 7] >> ((d >> 1) & 62)) & 3);
        return outside_at(addr);
    }
    size_t count() const { return count_; }
    // The bytes of the image's whole words that the word index covers.
    uint32_t span() const { return span_; }
    // Whether any of the 32 words from byte 128 * k of the image on has a
    // label (128 * k below span()).
    bool any_in_32(size_t k) const { return inside_[k] != 0; }
    // The label at `addr` when the listing writes its label line (at a word
    // of the image, or where its trailing bytes begin), or `unknown`.
    sym_type listed_at(uint32_t addr) const;

private:
    void add(uint32_t addr, sym_type type);
    sym_type outside_at(uint32_t addr) const;
    void grow_outside();
    size_t slot_of(uint32_t addr, size_t mask) const { return size_t(keyed_hash(addr, key_)) & mask; }

    uint32_t pc_;
    uint32_t span_;  // bytes of whole words
    bool wrap_;
    bool tail_;  // bytes follow the last whole word
    size_t count_ = 0;
    std::vector<uint64_t> inside_;  // two bits per word of the image: 0 none, else the sym_type
    // Targets outside the image: a power of two of slots, at most half used;
    // a slot's kind 0 marks it free.
    std::vector<uint32_t> outside_addr_;
    std::vector<uint8_t> outside_kind_;
    size_t outside_count_ = 0;
    hash_key key_;  // the outside table's
};

// The name of the label of kind `type` at `addr` ("l_0x%08X" or
// "func_0x%08X"), written into `out` (at least 16 bytes); returns its length.
size_t label_name(char* out, sym_type type, uint32_t addr);

// Writes the text of a target (line_buffer::put_target).
void label_get(line_buffer& line, const label_set* labels, uint32_t addr);
// The low 16 bits of `v` as a signed hexadecimal number: "0x%04x" or "-0x%04x".
void signed_imm16(line_buffer& line, int32_t v);

// The spelling of a line: the listing's, or the assembler's own where the
// two differ (scalar loads and stores take 'lw rt, offset, base').
enum class syntax : uint8_t { listing, source };

// The text of the line for `op` in `spelling` at `out`, for the scalar forms
// that name no label (everything but branches, jumps, the coprocessors and
// unrecognised words); returns its length, or 0 for a word of another form.
// `out` has room for FAST_LINE_ROOM bytes, some of which it may write
// beyond the text. dunvik_one writes these forms with it; the standard
// listing calls it directly, to write the text straight into its output.
inline constexpr size_t FAST_LINE_ROOM = 64;
size_t dunvik_list_fast(char* out, uint32_t op, syntax spelling = syntax::listing);

// Decodes the word `op` at address `pc` into `line` (which it empties
// first). Returns 0 when the word was decoded, non-zero after an
// unrecognised-word line. `labels` may be null: targets then print as
// addresses.
int dunvik_one(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels,
               syntax spelling = syntax::listing);

// The line of the word `op` at `pc` in the assembler's syntax, written into
// `line`, when assembling it at `pc` gives back exactly `op`: a row the
// assembler knows, no bit set outside what the row reads, operands in the
// ranges the assembler accepts, and a branch or jump target that some
// operand text reaches (a label with a line in the listing, else a number).
// False, with `line` undefined, otherwise. `labels` may be null.
bool dunvik_source(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels);

// In the assembler's syntax: the operand that reaches the target of the
// branch or jump `op` at `pc` (a listed label, else a number).
void put_source_target(line_buffer& line, const decode_row& row, const label_set* labels, uint32_t pc, uint32_t op);

// The printers of the coprocessor and vector load/store rows.
void disasm_cop(line_buffer& line, const decode_row& row, uint32_t op);

// Where the listing goes: appended to `text`; when `tty` is set (a terminal),
// every line is written to it and flushed at once, and `text` is emptied.
// Otherwise, when `spill` is set, what `text` held and then the whole
// listing are handed to it in pieces of about SPILL_BYTES as the listing
// grows (the last one shorter), so that a long listing is never held whole;
// `text` is left empty.
struct listing_sink {
    std::string text;
    FILE* tty = nullptr;
    std::function<void(std::string_view)> spill;
};
inline constexpr size_t SPILL_BYTES = size_t(1) << 18;

// What a listing is for: reading, or feeding back to the assembler (every
// line then assembles, at the listed addresses, to exactly the listed bytes).
enum class listing_mode : uint8_t { standard, reassemble };

// The listing of the `size` bytes at `buff`, whose first word lies at `pc`:
// label lines and function directives in front of the labelled words, one
// line per whole word, and one ".byte" line per trailing byte.
void dunvik_buff(const uint8_t* buff, uint32_t pc, size_t size, listing_sink& out,
                 listing_mode mode = listing_mode::standard);

}  // namespace dunvik
