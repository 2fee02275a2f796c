// The structure of a source beyond its own lines: macros (.macro ... .endm),
// repeated text (.rept, .irp ... .endr), included files (.include) and the
// line markers of the C preprocessor. None of them is known before the
// first pass meets one: until then the source is read as it was given, and
// nothing here costs a line anything.
//
// From the first of them on, the source is copied into a text store of its
// own, whose first bytes are the source (at the same offsets) and whose
// later bytes are the texts the first pass adds: macro expansions, repeated
// bodies, included files. Every text the passes lay out is found by its
// offset there, as before. A table of stretches tells for each offset the
// file and line that messages name, and from where it was called or
// included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovel {

struct assembler;

// How many macro expansions and repetitions may be read inside each other.
inline constexpr int MACRO_DEPTH_MAX = 100;
// How many included files may be read inside each other.
inline constexpr int INCLUDE_DEPTH_MAX = 32;
// The most text that expansions, repetitions and included files may add: a
// base and a share of the source's size (a long source of macro calls
// expands to more); each expansion or repetition also counts
// EXPANSION_COST bytes.
inline constexpr uint64_t EXPANSION_BASE_BYTES = uint64_t(16) << 20;
inline constexpr uint64_t EXPANSION_PER_SOURCE_BYTE = 16;
inline constexpr uint64_t EXPANSION_COST = 16;

// The state of a source with structure; none for a plain source.
struct structure_state;
// Ends a structure state (defined where the state is complete).
void end_structure(structure_state* s);
struct structure_deleter {
    void operator()(structure_state* s) const { end_structure(s); }
};

// Whether `text` (a line's text, beginning with ".") is .macro, .endm,
// .exitm, .rept, .irp, .endr or .include; if so, it is taken here.
// Throws source_error.
bool structure_line(assembler& a, std::string_view text);
// Whether the first word of `text` is the name of a macro; if so, its
// expansion is read next.
bool macro_call(assembler& a, std::string_view text);
// A comment line whose "#" stands at `at`: a line marker of the C
// preprocessor (`# 12 "dma.S"`, `#line 12 "dma.S"`) sets the file and line
// number of the lines after it. Whether it was one.
bool line_marker(assembler& a, size_t at);
// The text being read has ended: true when the first pass reads on in the
// text around it (the source itself has ended when false).
bool end_of_text(assembler& a);
// A new first pass.
void structure_begin_pass(assembler& a);

// The size of the source as given (the store's texts follow it).
size_t source_size(const assembler& a);
// The lines of the source from which the first pass read texts inside it
// (macro calls, the ends of repetitions, includes), in order, each with the
// number of texts laid out before; none for a plain source.
struct source_call {
    uint32_t line_at;
    size_t laid;
};
const std::vector<source_call>* source_calls(const assembler& a);
// Labels, in the order the first pass defines them: where the name stands
// and where its line starts.
struct label_place {
    uint32_t name_at;
    uint32_t name_size;
    uint32_t line_at;
    uint32_t laid;  // the number of texts laid out before it
};
// The labels the first pass has defined so far in a plain source (defined
// with the passes, which read them again from the source).
void labels_so_far(const assembler& a, std::vector<label_place>& out);
void note_label(assembler& a, uint32_t name_at, size_t name_size, uint32_t line_at);
size_t noted_labels(const assembler& a);
void noted_label(const assembler& a, size_t i, std::string_view& name, size_t& line_at);
// The number of texts laid out before the noted label `i`.
size_t noted_label_laid(const assembler& a, size_t i);
// The number messages give the line that starts at `line_at`.
int64_t structured_line_number(assembler& a, size_t line_at);
// locate_line for a source with structure.
void locate_structured_line(assembler& a);
// The file a message names for the current line, and what it adds after the
// line's text about the macro calls and includes it was read through.
void message_place(assembler& a, std::string_view& file, std::string& context);
// The path of the file being read (where .include and .incbin look first).
const std::string& reading_path(const assembler& a);

}  // namespace kovel
