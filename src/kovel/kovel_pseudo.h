// Pseudo-instructions: mnemonics of their own (li, la, move, b, ...) that
// stand for one or two rows of the instruction table, and the other forms
// of the table's own rows (two operands where the first is also the
// source, an immediate for a register operand, a load or store without a
// base). None of them uses a register that the source does not name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "kovel.h"
#include "kovel_shapes.h"
#include "rsp_ops.h"

namespace kovel {

// The pseudo-instruction rows of the opcode table, from PSEUDO_FIRST on: a
// row per mnemonic, then the rows of the forms that li and la take (the
// first pass picks one). A form of two words is laid out as two texts of
// the line: li's or la's own row (the lui) and its second word's row.
enum class pseudo : uint8_t {
    li, la, move, b, bal, beqz, bnez, neg, negu, not_, subi, subiu,
    blt, bgt, ble, bge, bltu, bgtu, bleu, bgeu,
    load_addiu, load_ori, load_lui,  // li/la as one instruction
    li_low, la_low,                  // the second word of li's two (ori) and of la's (addiu)
    count
};
inline constexpr const char* PSEUDO_MNEMONICS[] = {
    "li", "la", "move", "b", "bal", "beqz", "bnez", "neg", "negu", "not", "subi", "subiu",
    "blt", "bgt", "ble", "bge", "bltu", "bgtu", "bleu", "bgeu",
};
inline constexpr size_t PSEUDO_MNEMONIC_COUNT = std::size(PSEUDO_MNEMONICS);
inline constexpr size_t PSEUDO_COUNT = size_t(pseudo::count);
// Every row's mnemonic, the forms' their pseudo-instruction's.
inline constexpr const char* PSEUDO_NAMES[PSEUDO_COUNT] = {
    "li", "la", "move", "b", "bal", "beqz", "bnez", "neg", "negu", "not", "subi", "subiu",
    "blt", "bgt", "ble", "bge", "bltu", "bgtu", "bleu", "bgeu",
    "li", "li", "li", "li", "la",
};
inline constexpr uint8_t PSEUDO_FIRST = uint8_t(rsp::RSP_OP_COUNT + ALIAS_COUNT);
// The shape of a pseudo-instruction's opdesc: the encoder after the table's shapes'.
inline constexpr uint8_t PSEUDO_SHAPE = uint8_t(VSAR_SHAPE + 1);
static_assert(size_t(pseudo::load_addiu) == PSEUDO_MNEMONIC_COUNT);
static_assert(PSEUDO_FIRST + PSEUDO_COUNT <= LAID_DIRECTIVE);

// The pseudo-instruction whose mnemonic is packed in `key` (pack_text), or none.
const opdesc* find_pseudo(uint64_t key, size_t len);

// The first pass: the rows that a pseudo-instruction's line is laid out
// as, one per word (li and la: the form its value takes); returns how many.
int lay_pseudo(assembler& a, const opdesc& row, std::string_view operands, uint8_t (&rows)[2]);
// The second pass: the word of a pseudo-instruction row. Throws source_error.
uint32_t encode_pseudo(assembler& a, const opdesc& row, std::string_view operands);

// Another form of a row of the table, whose operand text the row's own
// form does not read: with two operands (`three` false: the row's reader
// found too few parts), or with an immediate for its last register
// (`three` true). False where the text is none of these forms (the row's
// own message follows); throws source_error where it is one but wrong.
bool other_form(assembler& a, const opdesc& row, std::string_view operands, bool three, uint32_t& word);

// A register part of a row whose operand there may also be an immediate
// (add, beq, ...): the register, or, where the text is no register but a
// value, `other_form_wanted` is thrown for the row's encoder to take its
// other form (where the operand text is none, the register's message
// follows). Else the register's message.
struct other_form_wanted {
    const rsp::operand_part* part;  // the register part, and its text
    std::string_view text;
};
int32_t register_or_other_form(assembler& a, const rsp::operand_part& part, std::string_view text);

}  // namespace kovel
