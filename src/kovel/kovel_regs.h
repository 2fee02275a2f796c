// Register keyword tables of the assembler (perfect hashes built from the
// keyword lists in generated/).
#pragma once

#include <cstddef>

namespace kovel {

struct reg_t {
    const char* name;
    int num;
};

// The keyword row whose name is exactly the `len` characters at `str`, or none.
const reg_t* in_reg_set(const char* str, size_t len);
const reg_t* in_cop0_reg_set(const char* str, size_t len);

}  // namespace kovel
