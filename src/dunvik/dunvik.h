// The disassembler core: the line of a word, and the listing of an image.
//
// Every word is decoded through the instruction table (dunvik_table.h) and
// written from its row's operand kinds, each part of an operand by its
// syntax, into room that the caller has (the listing's own buffer, or a
// line_buffer); writing a line allocates nothing. The pieces: the decode
// table, the name tables, the line writers, the label set and the output
// policy each have a header of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "dunvik_labels.h"
#include "dunvik_line.h"
#include "dunvik_names.h"
#include "dunvik_output.h"
#include "dunvik_symbols.h"
#include "dunvik_table.h"
#include "rsp_operands.h"

namespace dunvik {

// The spelling of a line: the listing's, or the assembler's own where the
// two differ (scalar loads and stores take 'lw rt, offset, base').
enum class syntax : uint8_t { listing, source };

// The text of the line for the word `op` at `pc`, whose row is `row`, in
// `spelling`, written at `out` without tab or line end; returns its length.
// `out` has room for WORD_LINE_ROOM bytes, some of which it may write
// beyond the text. `labels` may be null: targets then print as addresses.
// An unrecognised word's line is its row's comment and the whole word.
size_t write_line(char* out, const decode_row& row, uint32_t pc, uint32_t op, const label_set* labels,
                  syntax spelling);
// The same, the row looked up for `op`.
size_t write_word_line(char* out, uint32_t pc, uint32_t op, const label_set* labels,
                       syntax spelling = syntax::listing);

// Decodes the word `op` at address `pc` into `line` (which it empties
// first). Returns 0 when the word was decoded, non-zero after an
// unrecognised-word line. `labels` may be null: targets then print as
// addresses.
int dunvik_one(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels,
               syntax spelling = syntax::listing);

// Whether the line of the word `op` at `pc` (whose row is `row`) in the
// assembler's syntax assembles at `pc` to exactly `op`: a row the
// assembler knows, no bit set outside what the row reads, every operand
// part's value one the assembler writes, and a branch or jump target that
// some operand text reaches (a label with a line in the listing, else a
// number). `row` is a row of decode_rows(); `labels` may be null.
bool writes_back(const decode_row& row, uint32_t pc, uint32_t op, const label_set* labels);

// The line of the word `op` at `pc` in the assembler's syntax, written into
// `line`, when writes_back; false, with `line` undefined, otherwise.
bool dunvik_source(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels);

// In the assembler's syntax: the operand that reaches the target of the
// branch or jump `op` at `pc`, whose target part has the syntax `target`
// (a listed label, else a number); nothing when none does.
void put_source_target(piece_writer& w, rsp::part_syntax target, const label_set* labels, uint32_t pc,
                       uint32_t op);

// A stretch of addresses listed as data: from `start` up to `end`, which
// is not part of it, the addresses wrapping around at 2^32 (0xFFFFFFF0 to
// 0x10 holds 32 bytes); `end` equal to `start` makes an empty range.
struct data_range {
    uint32_t start;
    uint32_t end;
};

// What a listing may take besides the image: names for its labels, and
// stretches of data.
struct listing_extras {
    // Names from symbol files (none when null).
    const symbol_names* names = nullptr;
    // The ranges may overlap; what lies outside the image is left out.
    std::vector<data_range> data;
    // Filled by the listing: the names of labelled addresses that it did not
    // use (label_set::name_labels).
    std::vector<unused_name> unused;
};

// The image offsets that `ranges` cover in the `size` bytes whose first
// lies at `pc` (addresses wrap around at 2^32): sorted, merged, apart.
std::vector<std::pair<uint32_t, uint32_t>> data_offsets(const std::vector<data_range>& ranges, uint32_t pc,
                                                        size_t size);

// The listing of the `size` bytes at `buff`, whose first word lies at `pc`:
// label lines and function directives in front of the labelled words, one
// line per whole word, and one ".byte" line per trailing byte. With
// `extras`, labels take names from its symbol files, and its data ranges
// are listed as ".word" (".half" and ".byte" where a range begins or ends
// inside a word), a word that holds the address of a code word of the image
// written as that word's label.
void dunvik_buff(const uint8_t* buff, uint32_t pc, size_t size, listing_sink& out,
                 listing_mode mode = listing_mode::standard, listing_extras* extras = nullptr);

}  // namespace dunvik
