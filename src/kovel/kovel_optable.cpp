// The assembler's opcode table, derived from the instruction table: every
// row the assembler knows gets the encoder of its form and the four numbers
// its word builder takes.
#include <array>

#include "kovel.h"
#include "kovel_keywords.h"
#include "rsp_ops.h"

namespace kovel {

namespace {

using rsp::form;

constexpr encoder encoder_of(form f) {
    switch (f) {
        case form::special_empty: return kovel_special_empty;
        case form::special_rd_rt_s: return kovel_special_rd_rt_s;
        case form::special_rd_rt_rs: return kovel_special_rd_rt_rs;
        case form::special_rs: return kovel_special_rs;
        case form::special_rs_rd: return kovel_special_rs_rd;
        case form::special_rd_rs_rt: return kovel_special_rd_rs_rt;
        case form::rs_branch: return kovel_rs_branch;
        case form::main_jump: return kovel_main_jump;
        case form::main_rs_rt_branch: return kovel_main_rs_rt_branch;
        case form::main_rt_rs_imm: return kovel_main_rt_rs_imm;
        case form::main_rt_rs_uimm: return kovel_main_rt_rs_uimm;
        case form::main_rt_uimm: return kovel_main_rt_uimm;
        case form::main_rt_imm_rs: return kovel_main_rt_imm_rs;
        case form::cop0_rt_c0rd: return kovel_cop0_rt_c0rd;
        case form::cop2_rt_vrd_dest: return kovel_cop2_rt_vrd_dest;
        case form::cop2_rt_flag: return kovel_cop2_rt_flag;
        case form::cop2v_vl_s1_s2_el: return kovel_cop2v_vl_s1_s2_el;
        case form::cop2v_vl_accum: return kovel_cop2v_vl_accum;
        case form::cop2v_vl_8_s2_8: return kovel_cop2v_vl_8_s2_8;
        case form::cop2_loadstore: return kovel_cop2_loadstore;
        case form::unknown:
        case form::count: break;
    }
    return nullptr;
}

// spec[0] is the primary opcode; spec[1] the value of the group's selector
// field (function, REGIMM kind, COP move, vector marker, load/store
// sub-operation); spec[2] the vector function or the load/store shift.
constexpr opdesc describe(const rsp::op_row& r) {
    using namespace rsp;
    const uint32_t w = r.match;
    opdesc d{r.mnemonic, encoder_of(r.kind), {int32_t(OPCODE(w)), 0, 0, 0}, w};
    switch (r.kind) {
        case form::special_empty:
        case form::special_rd_rt_s:
        case form::special_rd_rt_rs:
        case form::special_rs:
        case form::special_rs_rd:
        case form::special_rd_rs_rt: d.spec[1] = int32_t(FUNCT(w)); break;
        case form::rs_branch: d.spec[1] = int32_t(RTREG(w)); break;
        case form::cop0_rt_c0rd:
        case form::cop2_rt_vrd_dest:
        case form::cop2_rt_flag:
        case form::cop2v_vl_s1_s2_el:
        case form::cop2v_vl_accum:
        case form::cop2v_vl_8_s2_8:
            d.spec[1] = int32_t(RSREG(w));
            d.spec[2] = int32_t(FUNCT(w));
            break;
        case form::cop2_loadstore:
            d.spec[1] = int32_t(RDREG(w));
            d.spec[2] = ls_shift(RDREG(w));
            break;
        default: break;
    }
    return d;
}

constexpr std::array<opdesc, rsp::RSP_OP_COUNT> OPDESCS = [] {
    std::array<opdesc, rsp::RSP_OP_COUNT> t{};
    for (size_t i = 0; i < rsp::RSP_OP_COUNT; ++i)
        if (rsp::RSP_OPS[i].assembles()) t[i] = describe(rsp::RSP_OPS[i]);
    return t;
}();

constexpr bool every_row_has_an_encoder() {
    for (const opdesc& d : OPDESCS)
        if (d.name && !d.assemble) return false;
    return true;
}
static_assert(every_row_has_an_encoder(), "a form that the assembler's rows use has no encoder");

}  // namespace

const opdesc* in_ops_set(const char* str, size_t len) {
    const op_keyword* k = in_op_keywords(str, len);
    return k ? &OPDESCS[size_t(k->row)] : nullptr;
}

}  // namespace kovel
