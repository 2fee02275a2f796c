// The assembler core: the state of one assembly, the message format for
// errors in the source, the opcode table and its encoder, and the file
// assembly sequence. Nothing in here ends the process: an error in the
// source is written to the state's message text and thrown as
// `source_error`, which `kovel_file` turns into its result.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kovel_constants.h"
#include "kovel_locals.h"
#include "kovel_passes.h"
#include "kovel_structure.h"
#include "rsp_word.h"
#include "sym.h"

namespace kovel {

inline constexpr size_t FILENAME_MAX_CHARS = 260;  // source name kept for messages
// The largest image the programs lay out: 4 GiB, every address once.
inline constexpr uint64_t IMAGE_MAX_BYTES = uint64_t(1) << 32;

struct assembler {
    std::string_view src;  // the whole source text; each pass reads it from the start
    size_t src_pos = 0;    // read position of the current pass
    symbol_list symbols;   // its head record "ADDRESS_START" at the start address
    constant_table constants;  // the constants and register names of the source
    std::string filename;
    std::string source_path;                 // the source's own name, whose directory .incbin looks in first
    std::vector<std::string> include_dirs;   // then these (-I), in order
    std::deque<std::string> binaries;        // what each .incbin brings, read by the first pass, in order
    size_t next_binary = 0;                  // the second pass's next one
    std::string_view line_text;  // the current line after line-end trimming and comment removal
    int64_t line_number = 0;     // its number, from 1 (a source may hold more than 2^31 lines)
    uint32_t pc_base = 0;
    uint32_t pc_curr = 0;  // during an encoder call: the address of the instruction
    uint64_t laid_out = 0;  // bytes laid out by the current pass (addresses wrap, this does not)
    uint64_t image_max = IMAGE_MAX_BYTES;  // a layout larger than this is an error in the source
    // The memory the image goes into (-m), 0 for none: an image larger than
    // it is an error once laid out, and a target outside it a warning.
    uint64_t memory_size = 0;
    uint64_t layout_limit = IMAGE_MAX_BYTES;  // the smaller of image_max and an unpassed memory_size
    size_t memory_passed_at = SIZE_MAX;       // where the line starts that laid out past the memory
    std::string* messages;  // warnings, errors and debug traces, in order
    bool trace = false;     // write the debug traces of the operand readers
    bool warnings_are_errors = false;  // a warning is reported and ends the run as an error
    pass_record passes;     // what the first pass laid out for the second
    std::unique_ptr<local_labels> locals;  // numeric and "@@" labels, once the source defines one
    // Macros, repetitions, includes and line markers, from the first of
    // them on (kovel_structure.h); none in a plain source.
    std::unique_ptr<structure_state, structure_deleter> structure;
    size_t read_end = 0;  // where the text the first pass reads ends

    assembler(std::string_view name, std::string_view source, uint32_t pc, std::string& msgs);
    ~assembler();
};

// A new state for one source, with the head symbol "ADDRESS_START" at `pc`;
// none when memory cannot be obtained.
std::unique_ptr<assembler> assembler_new(std::string_view filename, std::string_view source, uint32_t pc,
                                         std::string& messages);

// Thrown after an error in the source has been written to the messages.
struct source_error {};

// "kovel:%s:%i: `%s' Error assembling:\n", the message, "\n"; then throws.
[[noreturn]] void ERROR(assembler& a, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "kovel:%s:%i: `%s' Warning:\n", the message, "\n"; assembly goes on
// (unless warnings are errors: then it is reported and thrown as one).
void WARNING(assembler& a, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Reports "Syntax error: Missing %d paramater%s" unless has == should.
void CHECK_MISSING(assembler& a, int should, int has);
// Appends printf-style text to the messages (debug traces).
void TRACE(assembler& a, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- opcode table ------------------------------------------------------------
// One row per mnemonic the assembler knows, derived from the instruction
// table (src/isa/rsp_ops.def): the row's match, into which its operands'
// fields are ORed, and its operand shape (kovel_shapes.h), by which its
// operand text is read part by part. After the table's rows stand the
// pseudo-instructions' (kovel_pseudo.h), which a lookup of their own finds.

struct opdesc {
    const char* name = nullptr;
    uint32_t match = 0;
    uint8_t shape = 0;       // its operand shape (SHAPES)
    uint8_t unit_shift = 0;  // log2 of a vector load's or store's offset unit in bytes
};

// The row whose name is exactly the `len` characters at `str`, or none.
const opdesc* find_mnemonic(const char* str, size_t len);
// The same for a mnemonic of at most eight characters, packed (pack_text).
const opdesc* find_mnemonic_packed(uint64_t key, size_t len);
// A row's place in the opcode table (below LAID_DIRECTIVE), and back.
uint8_t opdesc_index(const opdesc* row);
const opdesc* opdesc_at(uint8_t index);

// The instruction word of `row` with the operand text `operands` (a text of
// the assembler's source), for an instruction at pc_curr: the row's match
// ORed with every operand part's field. Throws source_error.
uint32_t encode(assembler& a, const opdesc& row, std::string_view operands);

// ---- the file assembly sequence ---------------------------------------------
inline constexpr int KOVEL_FAILED = -1;        // "Error during assembly"
inline constexpr int KOVEL_SOURCE_ERROR = -2;  // an error in the source, already reported

// A constant given before the source is read (-D NAME=VALUE).
struct predefined_constant {
    std::string name;
    int64_t value;
};

// How a source is assembled, besides its text and its symbol files.
struct assembly_options {
    // A source whose image would be larger is an error at the line that
    // makes it so.
    uint64_t image_max = IMAGE_MAX_BYTES;
    // The messages also get the debug traces: the first pass's size, and
    // how jump targets, branch offsets and %hi/%lo names are read.
    bool trace = false;
    // The first warning is an error of the source.
    bool warnings_are_errors = false;
    // Receives the listing when given.
    std::string* listing_out = nullptr;
    // When not 0, an image larger than it is an error on the line that
    // passes it, which says by how much, and a branch or jump target outside
    // the memory from the start address is a warning.
    uint64_t memory_size = 0;
    // Constants set before the first line of each pass (a later one of a
    // name wins); the source may set them again with .set.
    const std::vector<predefined_constant>* defines = nullptr;
    // Where .include and .incbin look for a file after the including file's
    // own directory, in order.
    const std::vector<std::string>* include_dirs = nullptr;
};

// Assembles `source` into `data`. `symbols_in` is the text of a symbol file
// to preload, `symbols_out` receives the symbol file when given. Messages go
// to `messages`. A source of 4 GiB or more is refused (KOVEL_FAILED, "Source
// too large (4 GiB or more)"). Returns the image size, KOVEL_FAILED or
// KOVEL_SOURCE_ERROR.

int64_t kovel_file(uint32_t pc, std::string_view source, std::string_view fname, std::vector<uint8_t>& data,
                   const std::string* symbols_in, std::string* symbols_out, std::string& messages,
                   const assembly_options& options = {});

}  // namespace kovel
