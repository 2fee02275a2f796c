// The assembler core: the state of one assembly, the message format for
// errors in the source, the two passes, the instruction dispatch, the operand
// evaluators and the encoders. Nothing in here ends the process: an error in
// the source is written to the state's message text and thrown as
// `source_error`, which `kovel_file` turns into its result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rsp_word.h"
#include "sym.h"

namespace kovel {

// Limits of the source language.
inline constexpr size_t LINE_MAX_CHARS = 510;      // a line without its line end
inline constexpr size_t DISPATCH_MAX_CHARS = 255;  // instruction text the dispatch examines
inline constexpr size_t FILENAME_MAX_CHARS = 260;  // source name kept for messages
// The largest image the programs lay out: 4 GiB, every address once.
inline constexpr uint64_t IMAGE_MAX_BYTES = uint64_t(1) << 32;

struct opdesc;

// One text the first pass laid out: an instruction (with its row) or a
// directive, and where it stands in the source. The second pass writes the
// image from these without reading the source again; the line a message
// about a text names is found again from where the text stands. (A source
// of 4 GiB or more is read again instead.)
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
    uint8_t row() const { return uint8_t(packed >> (2 * LENGTH_BITS)); }  // opdesc_index, or LAID_DIRECTIVE
};
inline constexpr uint8_t LAID_DIRECTIVE = 0xFF;
static_assert(sizeof(laid_text) == 8);
static_assert(LINE_MAX_CHARS <= laid_text::LENGTH_MASK);

struct assembler {
    std::string_view src;  // the whole source text; each pass reads it from the start
    size_t src_pos = 0;    // read position of the current pass
    symbol_list symbols;   // its head record "ADDRESS_START" at the start address
    std::string filename;
    std::string_view line_text;  // the current line after line-end trimming and comment removal
    int32_t line_number = 0;
    // While the second pass writes laid-out texts, the current line is known
    // by where it starts; line_text and line_number are found when a message
    // needs them (locate_line), counting line ends on from the last one found.
    bool curline_pending = false;
    size_t curline_at = 0;
    size_t counted_at = 0;      // a line start at or before every pending line so far
    int32_t counted_line = 1;   // the number of the line that starts there
    uint32_t pc_base = 0;
    uint32_t pc_curr = 0;  // during an encoder call: the address of the instruction
    uint64_t laid_out = 0;  // bytes laid out by the current pass (addresses wrap, this does not)
    uint64_t image_max = IMAGE_MAX_BYTES;  // a layout larger than this is an error in the source
    std::string* messages;  // warnings, errors and debug traces, in order
    std::vector<laid_text> laid;  // what the last first pass laid out, in source order
    bool laid_complete = false;   // the last first pass ran to the end

    assembler(std::string_view name, std::string_view source, uint32_t pc, std::string& msgs);
};


// A new state for one source, with the head symbol "ADDRESS_START" at `pc`;
// none when memory cannot be obtained.
std::unique_ptr<assembler> assembler_new(std::string_view filename, std::string_view source, uint32_t pc,
                                         std::string& messages);

// Thrown after an error in the source has been written to the messages.
struct source_error {};

// "kovel:%s:%i: `%s' Error assembling:\n", the message, "\n"; then throws.
[[noreturn]] void ERROR(assembler& a, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "kovel:%s:%i: `%s' Warning:\n", the message, "\n"; assembly goes on.
void WARNING(assembler& a, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void INVALREG(assembler& a, std::string_view token);
// Reports "Syntax error: Missing %d paramater%s" unless has == should.
void CHECK_MISSING(assembler& a, int should, int has);
// Appends printf-style text to the messages (debug traces).
void TRACE(assembler& a, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- opcode table ------------------------------------------------------------
// One row per mnemonic the assembler knows, derived from the instruction
// table (src/isa/rsp_ops.def): the encoder of the row's form, the four
// numbers the word builders take, and the row's selector match, into which
// an encoder may OR its operand fields.
struct opdesc;
using encoder = uint32_t (*)(assembler& a, const opdesc& row, std::string_view params);

struct opdesc {
    const char* name;
    encoder assemble;
    int32_t spec[4];
    uint32_t match;
};

// The row whose name is exactly the `len` characters at `str`, or none.
const opdesc* find_mnemonic(const char* str, size_t len);
// The same for a mnemonic of at most eight characters, packed (pack_text).
const opdesc* find_mnemonic_packed(uint64_t key, size_t len);
// A row's place in the opcode table (below LAID_DIRECTIVE), and back.
uint8_t opdesc_index(const opdesc* row);
const opdesc* opdesc_at(uint8_t index);
// Whether the first word of `str` is a mnemonic.
bool is_rsp_op(std::string_view str);
// The instruction word for the instruction text `str`.
uint32_t assemble_rsp_op(assembler& a, std::string_view str);

// Sets line_text and line_number for the pending line at curline_at.
void locate_line(assembler& a);

// ---- passes ------------------------------------------------------------------
// The image size; adds every label. Throws source_error.
int64_t first_pass(assembler& a);
// Writes the image into `buffer` (of the first pass's size); returns the size
// laid out. Throws source_error.
int64_t second_pass(assembler& a, std::vector<uint8_t>& buffer);

// ---- the file assembly sequence ---------------------------------------------
inline constexpr int KOVEL_FAILED = -1;        // "Error during assembly"
inline constexpr int KOVEL_SOURCE_ERROR = -2;  // an error in the source, already reported

// Assembles `source` into `data`. `symbols_in` is the text of a symbol file
// to preload, `symbols_out` receives the symbol file when given. Messages go
// to `messages`. A source whose image would be larger than `image_max` bytes
// is an error at the line that makes it so. Returns the image size,
// KOVEL_FAILED or KOVEL_SOURCE_ERROR.
int64_t kovel_file(uint32_t pc, std::string_view source, std::string_view fname, std::vector<uint8_t>& data,
                   const std::string* symbols_in, std::string* symbols_out, std::string& messages,
                   uint64_t image_max = IMAGE_MAX_BYTES);

// ---- encoders, one per operand form -------------------------------------------
#define KOVEL_ENCODER(form) uint32_t kovel_##form(assembler& a, const opdesc& row, std::string_view params)
KOVEL_ENCODER(special_empty);
KOVEL_ENCODER(special_rd_rt_s);
KOVEL_ENCODER(special_rd_rt_rs);
KOVEL_ENCODER(special_rs);
KOVEL_ENCODER(special_rs_rd);
KOVEL_ENCODER(special_rd_rs_rt);
KOVEL_ENCODER(rs_branch);
KOVEL_ENCODER(main_jump);
KOVEL_ENCODER(main_rs_rt_branch);
KOVEL_ENCODER(main_rt_rs_imm);
KOVEL_ENCODER(main_rt_rs_uimm);
KOVEL_ENCODER(main_rt_uimm);
KOVEL_ENCODER(main_rt_imm_rs);
KOVEL_ENCODER(cop0_rt_c0rd);
KOVEL_ENCODER(cop2_rt_vrd_dest);
KOVEL_ENCODER(cop2_rt_flag);
KOVEL_ENCODER(cop2v_vl_s1_s2_el);
KOVEL_ENCODER(cop2v_vl_accum);
KOVEL_ENCODER(cop2v_vl_8_s2_8);
KOVEL_ENCODER(cop2_loadstore);

}  // namespace kovel
