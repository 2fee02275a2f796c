// Encoders of the scalar unit: SPECIAL, REGIMM, jumps, branches, immediates,
// loads and stores, and the COP0 moves.
//
// Operands are matched like the patterns "%[^ \t\n\r\v\f,]" (one token),
// "TOKEN , TOKEN", "TOKEN , TOKEN , TOKEN" and "TOKEN , TOKEN , %i" (the shift
// amount): the number of items stored is the operand count that CHECK_MISSING
// tests, and text after the last item is not looked at. Every form checks its
// operands in source order unless noted; the first bad one stops the line.
#include <array>

#include "kovel.h"
#include "kovel_operands.h"
#include "kovel_text_scan.h"
#include "number.h"

namespace kovel {

using namespace rsp;

namespace {

// The operand tokens of a form, each of the kind written in its place.
template <token_kind... Kinds>
struct operand_tokens {
    static constexpr token_kind kind[] = {Kinds...};
    std::array<operand_token, sizeof...(Kinds)> token;
    const operand_token& operator[](size_t i) const { return token[i]; }
};

#if defined(KOVEL_TEXT_SCAN)
// What scan_tokens does without a scanner, for a text of at most 32
// characters with 32 readable bytes from its start: the characters are
// classified at once and each step finds its place in the masks.
template <token_kind... Kinds>
int scan_short_tokens(std::string_view params, operand_tokens<Kinds...>& tok) {
    uint64_t space, comma;
    space_and_comma_bits32(params.data(), space, comma);
    const uint64_t in_text = (uint64_t(1) << params.size()) - 1;
    space &= in_text;
    comma &= in_text;
    const uint64_t token_char = in_text & ~(space | comma);
    // The first position at or after `from` (at most 33) whose bit is clear
    // in `m`; the bits past the text are clear in every mask.
    auto first_clear = [](uint64_t m, unsigned from) { return unsigned(__builtin_ctzll(~m & (~uint64_t(0) << from))); };
    const unsigned size = unsigned(params.size());
    unsigned pos = 0;
    int has = 0;
    for (size_t i = 0; i < sizeof...(Kinds); ++i) {
        if (i > 0) {
            const unsigned q = first_clear(space, pos);
            if (q >= size || !((comma >> q) & 1)) break;
            pos = first_clear(space, q + 1);
        }
        if (pos >= size || !((token_char >> pos) & 1)) break;
        const unsigned end = first_clear(token_char, pos);
        tok.token[i].text = params.substr(pos, end - pos);
        tok.token[i].overlong = end - pos > unsigned(tok.kind[i]);
        ++has;
        pos = end;
    }
    return has;
}
#endif

// Matches the tokens divided by commas, each comma with any white space
// around it (none is skipped before the first token); returns how many
// tokens were stored. `rest` continues with the scanner after them.
template <token_kind... Kinds>
int scan_tokens(const assembler& a, std::string_view params, operand_tokens<Kinds...>& tok,
                operand_scanner* rest = nullptr) {
    int has = 0;
#if defined(KOVEL_TEXT_SCAN)
    if (!rest && params.size() <= 32 && readable(a.src.data(), a.src.size(), params.data(), 32))
        return scan_short_tokens(params, tok);
#else
    (void)a;
#endif
    if (!rest) {
        // What the scanner does below, in one walk over the text.
        const char* p = params.data();
        const char* const e = p + params.size();
        for (size_t i = 0; i < sizeof...(Kinds); ++i) {
            if (i > 0) {
                while (p < e && is_c_space(*p)) ++p;
                if (p == e || *p != ',') break;
                ++p;
                while (p < e && is_c_space(*p)) ++p;
            }
            const char* const b = p;
            while (p < e && !is_token_end(*p)) ++p;
            if (p == b) break;
            tok.token[i].text = std::string_view(b, size_t(p - b));
            tok.token[i].overlong = tok.token[i].text.size() > size_t(tok.kind[i]);
            ++has;
        }
        return has;
    }
    operand_scanner& s = *rest;
    for (size_t i = 0; i < sizeof...(Kinds); ++i) {
        if (i > 0 && !s.space().literal(',')) break;
        if (i > 0) s.space();
        if (!s.token(tok.token[i], tok.kind[i])) break;
        ++has;
    }
    return has;
}

[[noreturn]] void refuse(assembler& a, const char* what, std::string_view token) {
    ERROR(a, "`%.*s' is not a valid %s", int(token.size()), token.data(), what);
}

uint32_t immediate(assembler& a, const operand_token& token, int sign) {
    int32_t v = token.overlong ? IMMEDIATE_INVALID : compute_immediate(a, token.text, sign);
    if (v == IMMEDIATE_INVALID) refuse(a, "immediate value", token.text);
    return uint32_t(v);
}

uint32_t branch_offset(assembler& a, const operand_token& token) {
    int32_t v = token.overlong ? BRANCH_INVALID : compute_branch(a, token.text);
    if (v == BRANCH_INVALID) refuse(a, "branch", token.text);
    return uint32_t(v);
}

// The jump target as an address; it must be a word address, since the word
// keeps none of its two low bits.
uint32_t jump_target(assembler& a, const operand_token& token) {
    uint32_t target = 0;
    if (token.overlong || !compute_tgt(a, token.text, target)) refuse(a, "target", token.text);
    if ((target & 3u) != 0) ERROR(a, "Unaligned jump target `%.*s'", int(token.text.size()), token.text.data());
    return target;
}

}  // namespace

// nop and break: the row's match alone; whatever follows the mnemonic is
// ignored.
KOVEL_ENCODER(special_empty) {
    (void)a;
    (void)params;
    return row.match;
}

// sll/srl/sra rd, rt, sa: the shift amount is a plain integer, checked before
// the registers.
KOVEL_ENCODER(special_rd_rt_s) {
    operand_scanner s(params);
    operand_tokens<REG_TOKEN, REG_TOKEN> tok;
    int has = scan_tokens(a, params, tok, &s);
    int32_t sa = 0;
    if (has == 2 && s.space().literal(',') && s.integer(0, sa)) ++has;
    CHECK_MISSING(a, 3, has);
    if (sa < 0 || uint32_t(sa) > F_SA.mask()) ERROR(a, "Overflow error: shift amount must be between 0 and 31");
    uint32_t rd = scalar_register(a, tok[0]);
    uint32_t rt = scalar_register(a, tok[1]);
    return SPECIAL_OP(row.spec, rd, rt, 0, uint32_t(sa));
}

// sllv/srlv/srav rd, rt, rs.
KOVEL_ENCODER(special_rd_rt_rs) {
    operand_tokens<REG_TOKEN, REG_TOKEN, REG_TOKEN> tok;
    CHECK_MISSING(a, 3, scan_tokens(a, params, tok));
    uint32_t rd = scalar_register(a, tok[0]);
    uint32_t rt = scalar_register(a, tok[1]);
    uint32_t rs = scalar_register(a, tok[2]);
    return SPECIAL_OP(row.spec, rd, rt, rs, 0);
}

// jr rs.
KOVEL_ENCODER(special_rs) {
    operand_tokens<REG_TOKEN> tok;
    if (scan_tokens(a, params, tok) == 0) ERROR(a, "Syntax error: missing paramater");
    uint32_t rs = scalar_register(a, tok[0]);
    return SPECIAL_OP(row.spec, 0, 0, rs, 0);
}

// jalr rs[, rd]: rd is looked up before rs; without it jalr links through ra.
KOVEL_ENCODER(special_rs_rd) {
    operand_tokens<REG_TOKEN, REG_TOKEN> tok;
    int has = scan_tokens(a, params, tok);
    if (has == 0) ERROR(a, "Syntax error: missing paramater");
    uint32_t rd = 0;
    if (has == 2)
        rd = scalar_register(a, tok[1]);
    else if (uint32_t(row.spec[1]) == FN_JALR)
        rd = REG_LINK;
    uint32_t rs = scalar_register(a, tok[0]);
    return SPECIAL_OP(row.spec, rd, 0, rs, 0);
}

// add ... sltu rd, rs, rt.
KOVEL_ENCODER(special_rd_rs_rt) {
    operand_tokens<REG_TOKEN, REG_TOKEN, REG_TOKEN> tok;
    CHECK_MISSING(a, 3, scan_tokens(a, params, tok));
    uint32_t rd = scalar_register(a, tok[0]);
    uint32_t rs = scalar_register(a, tok[1]);
    uint32_t rt = scalar_register(a, tok[2]);
    return SPECIAL_OP(row.spec, rd, rt, rs, 0);
}

// bltz/bgez/bltzal/bgezal and blez/bgtz rs, label: the register and the
// offset ORed into the row's match (which holds the REGIMM branch kind in rt,
// or rt 0).
KOVEL_ENCODER(rs_branch) {
    operand_tokens<REG_TOKEN, VALUE_TOKEN> tok;
    CHECK_MISSING(a, 2, scan_tokens(a, params, tok));
    uint32_t rs = scalar_register(a, tok[0]);
    uint32_t offset = branch_offset(a, tok[1]);
    return row.match | MKRS(rs) | MKIMM(offset);
}

// j/jal target: the field holds the target's bits 25-2, or bits 27-2 for a
// jump within the region of code at 0x4000000 and above.
KOVEL_ENCODER(main_jump) {
    operand_tokens<VALUE_TOKEN> tok;
    if (scan_tokens(a, params, tok) == 0) ERROR(a, "Syntax error: missing target");
    return row.match | jump_field(jump_target(a, tok[0]));
}

// beq/bne rs, rt, label.
KOVEL_ENCODER(main_rs_rt_branch) {
    operand_tokens<REG_TOKEN, REG_TOKEN, VALUE_TOKEN> tok;
    CHECK_MISSING(a, 3, scan_tokens(a, params, tok));
    uint32_t rs = scalar_register(a, tok[0]);
    uint32_t rt = scalar_register(a, tok[1]);
    uint32_t offset = branch_offset(a, tok[2]);
    return IMM_OP(row.spec, rt, rs, offset);
}

namespace {
// rt, rs, imm with a signed or an unsigned immediate.
uint32_t rt_rs_imm(assembler& a, const opdesc& row, std::string_view params, int sign) {
    operand_tokens<REG_TOKEN, REG_TOKEN, VALUE_TOKEN> tok;
    CHECK_MISSING(a, 3, scan_tokens(a, params, tok));
    uint32_t rt = scalar_register(a, tok[0]);
    uint32_t rs = scalar_register(a, tok[1]);
    uint32_t imm = immediate(a, tok[2], sign);
    return IMM_OP(row.spec, rt, rs, imm);
}
}  // namespace

// addi/addiu/slti/sltiu rt, rs, imm: -32768..32767.
KOVEL_ENCODER(main_rt_rs_imm) { return rt_rs_imm(a, row, params, SIGNED); }

// andi/ori/xori rt, rs, imm: 0..65535.
KOVEL_ENCODER(main_rt_rs_uimm) { return rt_rs_imm(a, row, params, UNSIGNED); }

// lui rt, imm.
KOVEL_ENCODER(main_rt_uimm) {
    operand_tokens<REG_TOKEN, VALUE_TOKEN> tok;
    CHECK_MISSING(a, 2, scan_tokens(a, params, tok));
    uint32_t rt = scalar_register(a, tok[0]);
    uint32_t imm = immediate(a, tok[1], UNSIGNED);
    return IMM_OP(row.spec, rt, 0, imm);
}

// Scalar loads and stores rt, offset, base: three operands, the offset an
// unsigned 16-bit value (a negative displacement is written as its 16-bit
// two's complement).
KOVEL_ENCODER(main_rt_imm_rs) {
    operand_tokens<REG_TOKEN, VALUE_TOKEN, REG_TOKEN> tok;
    CHECK_MISSING(a, 3, scan_tokens(a, params, tok));
    uint32_t rt = scalar_register(a, tok[0]);
    uint32_t offset = immediate(a, tok[1], UNSIGNED);
    uint32_t base = scalar_register(a, tok[2]);
    return IMM_OP(row.spec, rt, base, offset);
}

// mfc0/mtc0 rt, COP0 register.
KOVEL_ENCODER(cop0_rt_c0rd) {
    operand_tokens<REG_TOKEN, REG_TOKEN> tok;
    CHECK_MISSING(a, 2, scan_tokens(a, params, tok));
    uint32_t rt = scalar_register(a, tok[0]);
    uint32_t c0rd = cop0_register(a, tok[1]);
    return COP0_OP(row.spec, rt, c0rd);
}

}  // namespace kovel
