// The assembler's keyword lookups: perfect hashes that the build generates
// from the instruction and register tables (src/isa/*.def).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovel {

struct reg_t {
    const char* name;
    int num;
};

// A mnemonic and the index of its row in rsp::RSP_OPS.
struct op_keyword {
    const char* name;
    int row;
};

// The keyword row whose name is exactly the `len` characters at `str`, or none.
const reg_t* in_reg_set(const char* str, size_t len);
const reg_t* in_cop0_reg_set(const char* str, size_t len);
const op_keyword* in_op_keywords(const char* str, size_t len);

// Compile-time comparison of two texts (the generated lookups check their
// row indexes against the table with it).
constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace kovel
