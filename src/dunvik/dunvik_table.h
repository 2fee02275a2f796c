// The decode table: the row of the instruction table (src/isa/rsp_ops.def)
// that decodes each word. A row knows the bits that select it and the bits
// its text shows (the selector bits plus the fields of its operand kinds),
// so a word's bits outside its row's read bits never change its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rsp_ops.h"

namespace dunvik {

// A decode row is a row of the instruction table.
using decode_row = rsp::op_row;

// The whole table, in lookup order.
std::span<const decode_row> decode_rows();
// The position in decode_rows() of the row that decodes `word`; every word
// has one (an unrecognised-word row at worst).
size_t find_row_index(uint32_t word);
// That row.
const decode_row& find_row(uint32_t word);

}  // namespace dunvik
