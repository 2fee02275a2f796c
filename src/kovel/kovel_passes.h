// The two passes over the source and what the first leaves for the second:
// the list of laid-out texts, and where the line of the text being written
// is found again when a message needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kovel {

struct assembler;

// Limits of the source language.
inline constexpr size_t LINE_MAX_CHARS = 510;  // a line without its line end
// The largest source: every text of it is found by a 32-bit offset.
inline constexpr uint64_t SOURCE_MAX_BYTES = (uint64_t(1) << 32) - 1;

// One text the first pass laid out: an instruction (with its row) or a
// directive (with its number in the directive table), and where it stands in
// the source. The second pass writes the image from these without reading
// the source again; the line a message about a text names is found again
// from where the text stands.
struct laid_text {
    uint32_t text_at;  // the instruction's operands or the directive's text: offset in the source
    uint32_t packed;   // the text's length, the distance back to its line's start and the row

    static constexpr unsigned LENGTH_BITS = 9;  // lines hold at most LINE_MAX_CHARS characters
    static constexpr uint32_t LENGTH_MASK = (uint32_t(1) << LENGTH_BITS) - 1;
    laid_text() = default;
    laid_text(uint32_t at, size_t length, size_t back, uint8_t row)
        : text_at(at), packed(uint32_t(length) | uint32_t(back) << LENGTH_BITS | uint32_t(row) << (2 * LENGTH_BITS)) {}
    size_t length() const { return packed & LENGTH_MASK; }
    size_t line_start() const { return text_at - ((packed >> LENGTH_BITS) & LENGTH_MASK); }
    // opdesc_index for an instruction; LAID_DIRECTIVE + the directive's number for a directive.
    uint8_t row() const { return uint8_t(packed >> (2 * LENGTH_BITS)); }
};
inline constexpr uint8_t LAID_DIRECTIVE = 0xC0;
static_assert(sizeof(laid_text) == 8);
static_assert(LINE_MAX_CHARS <= laid_text::LENGTH_MASK);

// Where a laid-out text's bytes stand once the second pass has written
// them: from its first byte (after the padding that aligns it) up to where
// the text ends.
struct text_extent {
    uint32_t start;
    uint32_t end;
    bool words;  // it writes whole words (instructions, .word, .single), not bytes or halves
};

// An `.area` the first pass has not closed yet: where it starts in the
// layout, its size, and its line.
struct open_area_record {
    uint64_t start;
    uint64_t size;
    int64_t line;
    uint32_t line_at;
};

// A conditional block the first pass is in: whether the lines around it
// are read, whether one of its branches has been taken, whether its
// `.else` has come, and its line.
struct conditional_frame {
    bool outer_active;
    bool taken;
    bool in_else;
    int64_t line;
    uint32_t line_at;
};

// A stretch of the source that a false condition left out: from the start
// of its first line to the start of the line that ends it.
struct skipped_lines {
    uint32_t from;
    uint32_t to;
};

// What the first pass leaves for the second.
struct pass_record {
    std::vector<laid_text> laid;  // the texts laid out, in source order
    // The labels of the source, the first of them the symbol list's record
    // `first_label`; and the last run of labels with no text laid out
    // between them: `run_count` labels, defined after the first `run_laid`
    // texts, the first of them named at `run_name_at` in the line that
    // starts at `run_line_at`.
    size_t labels = 0;
    uint32_t first_label = 0;
    size_t run_count = 0;
    size_t run_laid = 0;
    uint32_t run_name_at = 0;
    uint32_t run_line_at = 0;
    bool complete = false;        // the last first pass ran to the end
    uint64_t laid_total = 0;      // the bytes it laid out
    // For a listing: the second pass notes each text's extent, in the
    // order of `laid`; while a directive writes, `written` tells whether it
    // has written a byte yet, `first_write` where, and `wrote_words`
    // whether it writes words.
    std::vector<open_area_record> areas;
    std::vector<conditional_frame> conditions;
    bool active = true;  // the current line is read (no false condition around it)
    uint32_t skip_from = 0;
    std::vector<skipped_lines> skipped;
    bool keep_extents = false;
    std::vector<text_extent> extents;
    bool written = false;
    uint32_t first_write = 0;
    bool wrote_words = false;
    // While the second pass writes laid-out texts, the current line is known
    // by where it starts (`line_at`); its text and number are found when a
    // message needs them (locate_line), counting line ends on from the last
    // line found.
    bool line_pending = false;
    size_t line_at = 0;
    size_t text_index = 0;  // the laid-out text being written
    size_t counted_at = 0;     // a line start at or before every pending line so far
    int64_t counted_line = 1;  // the number of the line that starts there
    // The conditional blocks open outside the macro expansion or file being read.
    size_t conditions_base = 0;
};

// The image size; adds every label. Throws source_error.
int64_t first_pass(assembler& a);
// Writes the image into `buffer` (of the first pass's size) from what the
// first pass laid out; returns the size laid out. Throws source_error.
int64_t second_pass(assembler& a, std::vector<uint8_t>& buffer);

// The line on which a label of the source named `name` is defined (the
// first pass knows the labels above the current line), or 0.
int64_t source_label_line(assembler& a, std::string_view name);

// Whether `text` (a line's text, beginning with ".") is a conditional
// directive (.if, .ifdef, .ifndef, .elseif, .else, .endif); if so, the
// first pass takes it here, and afterwards `passes.active` tells whether
// the lines that follow are read. Throws source_error.
bool conditional_line(assembler& a, std::string_view text);
// The end of the first pass: a block left open is an error.
void conditionals_closed(assembler& a);

// Sets the current line's text and number for the pending line.
void locate_line(assembler& a);

// The path of the file `name` as .incbin and .include find it: from the
// directory of `base` on, then in each -I directory; empty when it is in
// none (`error` tells why).
std::string included_path(const assembler& a, const std::string& base, const std::string& name, int& error);

}  // namespace kovel
