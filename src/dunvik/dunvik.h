// The disassembler core: the decode table, the label scan and the listing.
//
// Every word is decoded through one table of rows. A row knows the bits that
// select it and the bits its text shows (the selector bits plus the operand
// fields it prints), so a word's bits outside its row's read bits never
// change its line. Decoding writes into a fixed line buffer and allocates
// nothing; the listing is appended to one output buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "rsp_word.h"
#include "sym.h"

namespace dunvik {

// Without -O a run lists at most this many bytes.
inline constexpr size_t SLICE_LIMIT = 4096;
// The RSP's program counter has 12 bits: a jump lands at its target modulo
// this span of instruction memory.
inline constexpr uint32_t IMEM_SPAN = 0x1000;
// The longest instruction text a line holds.
inline constexpr size_t LINE_TEXT_MAX = 127;

// The scalar register names by number.
extern const char* const reg[32];

// How a row lays out its operands.
enum class form : uint8_t {
    none,          // the mnemonic alone
    rd_rt_sa,      // sll, srl, sra
    rd_rt_rs,      // sllv, srlv, srav
    rs,            // jr
    jalr,          // jalr rs (rd 31) or jalr rs, rd
    rd_rs_rt,      // add ... sltu
    rs_branch,     // bltz ... bgezal, blez, bgtz
    jump,          // j, jal
    rs_rt_branch,  // beq, bne
    rt_rs_simm,    // addi, addiu, slti, sltiu
    rt_rs_uimm,    // andi, ori, xori
    rt_uimm,       // lui
    rt_simm_rs,    // scalar loads and stores
    c0_move,       // mfc0, mtc0
    c2_move,       // mfc2, mtc2
    c2_ctrl,       // cfc2, ctc2
    v_3op,         // vector operations with three registers and an element
    v_saw,         // vsaw
    v_lane,        // single-lane operations
    v_ls,          // vector loads and stores
    unknown,       // an unrecognised word: the whole word is shown
};

struct decode_row {
    const char* mnemonic;  // for `unknown` rows: the comment before the word
    form kind;
    uint32_t select_mask;   // the bits that select this row ...
    uint32_t select_value;  // ... and their values
    uint32_t read_mask;     // every bit the row's text depends on
};

// The whole table, in lookup order.
std::span<const decode_row> decode_rows();
// The row that decodes `word`; every word has one (an `unknown` row at worst).
const decode_row& find_row(uint32_t word);

// One line of text, formatted in place.
struct line_buffer {
    char text[LINE_TEXT_MAX + 1];
    size_t len = 0;

    line_buffer() { text[0] = '\0'; }
    void clear() {
        len = 0;
        text[0] = '\0';
    }
    void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

// The labels of one image: branch targets (local labels, "l_0x%08X") and
// jump targets and the start address (functions, "func_0x%08X"). The first
// label recorded for an address stays.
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

    const symbol* at(uint32_t addr) const { return list_.find_after_head(addr); }
    size_t count() const { return list_.size() - 1; }

private:
    void add(uint32_t addr, sym_type type, const char* format);

    symbol_list list_;
    uint32_t pc_;
    uint32_t span_;  // bytes of whole words
    bool wrap_;
};

// Writes the text of a target: its label's name, or "0x%08X" when it has
// none (or there are no labels).
void label_get(line_buffer& line, const label_set* labels, uint32_t addr);
// The low 16 bits of `v` as a signed hexadecimal number: "0x%04x" or "-0x%04x".
void signed_imm16(line_buffer& line, int32_t v);

// Decodes the word `op` at address `pc` into `line` (which it empties
// first). Returns 0 when the word was decoded, non-zero after an
// unrecognised-word line. `labels` may be null: targets then print as
// addresses.
int dunvik_one(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels);

// The decoders of the coprocessor and vector load/store rows.
void disasm_cop(line_buffer& line, const decode_row& row, uint32_t op);

// Where the listing goes: appended to `text`; when `tty` is set (a terminal),
// every line is written to it and flushed at once, and `text` is emptied.
struct listing_sink {
    std::string text;
    FILE* tty = nullptr;
};

// The listing of the `size` bytes at `buff`, whose first word lies at `pc`:
// label lines and function directives in front of the labelled words, one
// line per whole word, and one ".byte" line per trailing byte.
void dunvik_buff(const uint8_t* buff, uint32_t pc, size_t size, listing_sink& out);

}  // namespace dunvik
