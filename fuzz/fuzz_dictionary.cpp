// Prints the libFuzzer dictionary of the assembler targets: every mnemonic
// the assembler knows and every register name, from the instruction and
// register tables, and the other toolchains' vector words (vsar, its slices,
// the element spellings), one quoted token a line.
#include <cstdio>
#include <string_view>

#include "rsp_ops.h"
#include "rsp_regs.h"

namespace {
void token(std::string_view t) { std::printf("\"%.*s\"\n", int(t.size()), t.data()); }
}  // namespace

int main() {
    for (const rsp::op_row& row : rsp::op_rows())
        if (row.assembles()) token(row.mnemonic);
    for (const rsp::reg_name& r : rsp::SCALAR_REGS) token(r.name);
    for (const rsp::reg_name& r : rsp::COP0_REGS) token(r.name);
    for (const rsp::reg_name& r : rsp::ACCUM_REGS) token(r.name);
    token(rsp::VREG_PREFIX);
    token("v");
    token(std::string_view(&rsp::REG_NUMBER_PREFIX, 1));
    token(rsp::FLAG_PREFIX);
    for (const char* t : {"vsar", "COP2_ACC_HI", "COP2_ACC_MD", "COP2_ACC_LO", "[e", ".e", ".h", ".q", ".b", ".v", "e("})
        token(t);
    return 0;
}
