// The assembler's opcode table, derived from the instruction table: every
// row the assembler knows gets the encoder of its form and the four numbers
// its word builder takes.
#include <array>
#include <iterator>

#include "kovel.h"
#include "kovel_keywords.h"
#include "rsp_ops.h"

namespace kovel {

namespace {

using rsp::form;

// The encoder of each operand form.
struct form_encoder {
    form kind;
    encoder assemble;
};
constexpr form_encoder ENCODERS[] = {
    {form::special_empty, kovel_special_empty},
    {form::special_rd_rt_s, kovel_special_rd_rt_s},
    {form::special_rd_rt_rs, kovel_special_rd_rt_rs},
    {form::special_rs, kovel_special_rs},
    {form::special_rs_rd, kovel_special_rs_rd},
    {form::special_rd_rs_rt, kovel_special_rd_rs_rt},
    {form::rs_branch, kovel_rs_branch},
    {form::main_jump, kovel_main_jump},
    {form::main_rs_rt_branch, kovel_main_rs_rt_branch},
    {form::main_rt_rs_imm, kovel_main_rt_rs_imm},
    {form::main_rt_rs_uimm, kovel_main_rt_rs_uimm},
    {form::main_rt_uimm, kovel_main_rt_uimm},
    {form::main_rt_imm_rs, kovel_main_rt_imm_rs},
    {form::cop0_rt_c0rd, kovel_cop0_rt_c0rd},
    {form::cop2_rt_vrd_dest, kovel_cop2_rt_vrd_dest},
    {form::cop2_rt_flag, kovel_cop2_rt_flag},
    {form::cop2v_vl_s1_s2_el, kovel_cop2v_vl_s1_s2_el},
    {form::cop2v_vl_accum, kovel_cop2v_vl_accum},
    {form::cop2v_vl_8_s2_8, kovel_cop2v_vl_8_s2_8},
    {form::cop2_loadstore, kovel_cop2_loadstore},
};

// The index of a form's entry in ENCODERS, or -1.
constexpr int encoder_index(form f) {
    for (size_t i = 0; i < std::size(ENCODERS); ++i)
        if (ENCODERS[i].kind == f) return int(i);
    return -1;
}

constexpr bool every_row_has_an_encoder() {
    for (const rsp::op_row& r : rsp::op_rows())
        if (r.assembles() && encoder_index(r.kind) < 0) return false;
    return true;
}
static_assert(every_row_has_an_encoder(), "a form that the assembler's rows use has no encoder");

// spec[0] is the primary opcode; spec[1] the value of the group's selector
// field (function, REGIMM kind, COP move, vector marker, load/store
// sub-operation); spec[2] the vector function or the load/store shift.
constexpr opdesc describe(const rsp::op_row& r) {
    using namespace rsp;
    const uint32_t w = r.match;
    opdesc d{r.mnemonic, ENCODERS[encoder_index(r.kind)].assemble, {int32_t(OPCODE(w)), 0, 0, 0}, w};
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

// The rows the assembler knows, in table order, and their mnemonics.
constexpr size_t ASSEMBLED_COUNT = [] {
    size_t n = 0;
    for (const rsp::op_row& r : rsp::op_rows()) n += r.assembles();
    return n;
}();
struct assembled_rows {
    const char* name[ASSEMBLED_COUNT];
    uint8_t row[ASSEMBLED_COUNT];
};
constexpr assembled_rows ASSEMBLED = [] {
    assembled_rows a{};
    size_t n = 0;
    for (size_t i = 0; i < rsp::RSP_OP_COUNT; ++i)
        if (rsp::RSP_OPS[i].assembles()) {
            a.name[n] = rsp::RSP_OPS[i].mnemonic;
            a.row[n++] = uint8_t(i);
        }
    return a;
}();
static_assert(rsp::RSP_OP_COUNT <= 256);

constexpr packed_keywords<ASSEMBLED_COUNT, 11> MNEMONICS(ASSEMBLED.name);
static_assert(MNEMONICS.max_len <= PACKED_MAX, "a mnemonic longer than eight characters");

}  // namespace

static_assert(rsp::RSP_OP_COUNT < LAID_DIRECTIVE);

uint8_t opdesc_index(const opdesc* row) { return uint8_t(row - OPDESCS.data()); }

const opdesc* opdesc_at(uint8_t index) { return &OPDESCS[index]; }

const opdesc* find_mnemonic(const char* str, size_t len) {
    const int k = MNEMONICS.find(str, len);
    return k < 0 ? nullptr : &OPDESCS[ASSEMBLED.row[k]];
}

const opdesc* find_mnemonic_packed(uint64_t key, size_t len) {
    const int k = MNEMONICS.find_packed(key, len);
    return k < 0 ? nullptr : &OPDESCS[ASSEMBLED.row[k]];
}

}  // namespace kovel
