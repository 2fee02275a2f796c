// Encoders of the vector unit: COP2 moves, vector operations, vsaw, the
// single-lane operations and the vector loads and stores.
//
// Every operand pattern is matched item by item with `operand_scanner`; the
// number of items stored is the operand count that CHECK_MISSING tests. A
// register token that carries a bracketed index stops at "[", a load/store
// offset token at "(" and its base token at ")". Text after the last item of
// a pattern is not looked at, so a missing closing "]" or ")" goes unnoticed.
#include "kovel.h"
#include "kovel_operands.h"
#include "number.h"
#include "rsp_regs.h"

namespace kovel {

using namespace rsp;

namespace {

// Counts the items of a pattern that were stored.
struct item_count {
    int n = 0;
    void operator+=(bool stored) { n += stored ? 1 : 0; }
};

// A vector register number must fit its 5-bit field: 'v40' or a negative or
// overflowing number is no register rather than another one.
uint32_t vector_register(assembler& a, const operand_token& token) {
    int32_t r = token.overlong ? -1 : get_vec(token.text);
    if (r < 0 || uint32_t(r) > F_RD.mask()) INVALREG(a, token.text);
    return uint32_t(r);
}

[[noreturn]] void unknown_accumulator(assembler& a, std::string_view token) {
    ERROR(a, "Unknown accumulator `%.*s'", int(token.size()), token.data());
}

// The element of vsaw: a number 0..15, or the name of an accumulator slice
// ("ACCUM_H", "ACCUM_M", "ACCUM_L"; characters after the name are ignored).
uint32_t accumulator(assembler& a, const operand_token& token) {
    const std::string_view sel = token.text;
    if (token.overlong) unknown_accumulator(a, sel);
    number_read n = read_number(sel, 0);
    if (n.fits_int32()) {
        if (n.value < 0 || n.value > int64_t(F_EL.mask())) unknown_accumulator(a, sel);
        return uint32_t(n.value);
    }
    for (const reg_name& r : ACCUM_REGS) {
        const std::string_view name = r.name;
        if (sel.substr(0, name.size()) == name) return r.num;
    }
    unknown_accumulator(a, sel);
}

}  // namespace

// mfc2/mtc2 rt, vd[index]: the index is the element, 0..31, in the sa field.
KOVEL_ENCODER(cop2_rt_vrd_dest) {
    operand_scanner s(params);
    operand_token rt_tok, vd_tok;
    int32_t index = 0;
    item_count has;
    has += s.token(rt_tok, REG_TOKEN);
    s.space().literal(',');
    has += s.space().token(vd_tok, REG_TOKEN, '[');
    s.literal('[');
    has += s.integer(10, index);
    CHECK_MISSING(a, 3, has.n);

    uint32_t rt = scalar_register(a, rt_tok);
    uint32_t vd = vector_register(a, vd_tok);
    if (uint32_t(index) > F_SA.mask()) ERROR(a, "dest paramater must be <= 31 and >= 0");
    return COP2_OP(row.spec, rt, vd, 0, 0, uint32_t(index), 0);
}

// cfc2/ctc2 rt, FLAGn: n is the control register, 0..31, in the rd field.
KOVEL_ENCODER(cop2_rt_flag) {
    operand_scanner s(params);
    operand_token rt_tok;
    int32_t flag = 0;
    item_count has;
    has += s.token(rt_tok, REG_TOKEN);
    s.space().literal(',');
    s.space().literal(FLAG_PREFIX);
    has += s.integer(10, flag);
    CHECK_MISSING(a, 2, has.n);

    uint32_t rt = scalar_register(a, rt_tok);
    if (flag < 0 || uint32_t(flag) > F_RD.mask()) ERROR(a, "Paramater `%d' out of valid range (0 - 31)", flag);
    return COP2_OP(row.spec, rt, uint32_t(flag), 0, 0, 0, 0);
}

// vd, vs, vt[e]: the three-operand vector operations; e is required.
KOVEL_ENCODER(cop2v_vl_s1_s2_el) {
    operand_scanner s(params);
    operand_token vd_tok, vs_tok, vt_tok;
    int32_t el = 0;
    item_count has;
    has += s.token(vd_tok, REG_TOKEN);
    s.space().literal(',');
    has += s.space().token(vs_tok, REG_TOKEN);
    s.space().literal(',');
    has += s.space().token(vt_tok, REG_TOKEN, '[');
    s.literal('[');
    has += s.integer(10, el);
    CHECK_MISSING(a, 4, has.n);

    uint32_t vd = vector_register(a, vd_tok);
    uint32_t vs = vector_register(a, vs_tok);
    uint32_t vt = vector_register(a, vt_tok);
    if (el < 0 || uint32_t(el) > F_EL.mask()) ERROR(a, "Paramater `%d' out of valid range (0 - 15)", el);
    return COP2_OP(row.spec, 0, 0, vs, vt, vd, uint32_t(el));
}

// vsaw vd, selector: the accumulator slice goes into el; vs and vt stay 0.
KOVEL_ENCODER(cop2v_vl_accum) {
    operand_scanner s(params);
    operand_token vd_tok, sel_tok;
    item_count has;
    has += s.token(vd_tok, REG_TOKEN);
    s.space().literal(',');
    has += s.space().token(sel_tok, REG_TOKEN);
    CHECK_MISSING(a, 2, has.n);

    uint32_t vd = vector_register(a, vd_tok);
    uint32_t el = accumulator(a, sel_tok);
    return COP2_OP(row.spec, 0, 0, 0, 0, vd, el);
}

// vd[de], vt[e]: the single-lane operations. The comma follows the first "]"
// directly. de goes into the vs field, 8 + e into el.
KOVEL_ENCODER(cop2v_vl_8_s2_8) {
    operand_scanner s(params);
    operand_token vd_tok, vt_tok;
    int32_t de = 0, e = 0;
    item_count has;
    has += s.token(vd_tok, REG_TOKEN, '[');
    s.literal('[');
    has += s.integer(10, de);
    s.literal(']');
    s.literal(',');
    has += s.space().token(vt_tok, REG_TOKEN, '[');
    s.literal('[');
    has += s.integer(10, e);
    CHECK_MISSING(a, 4, has.n);

    uint32_t vd = vector_register(a, vd_tok);
    uint32_t vt = vector_register(a, vt_tok);
    constexpr int32_t last_lane = int32_t(EL_SINGLE_LANE) - 1;
    if (de < 0 || de > last_lane) ERROR(a, "Paramater `%d' out of valid range ( 0 - 7 )", de);
    if (e < 0 || e > last_lane) ERROR(a, "Paramater `%d' out of valid range ( 0 - 7 )", e);
    return COP2_OP(row.spec, 0, 0, uint32_t(de), vt, vd, uint32_t(e) + EL_SINGLE_LANE);
}

// vt[e], offset(base): the vector loads and stores. The comma follows "]"
// directly. The offset is a plain number in bytes, a multiple of the row's
// unit (1 << row.spec[2]) and at most 63 units either way; the word holds it in
// units.
KOVEL_ENCODER(cop2_loadstore) {
    operand_scanner s(params);
    operand_token vt_tok, off_tok, base_tok;
    int32_t el = 0;
    item_count has;
    has += s.token(vt_tok, REG_TOKEN, '[');
    s.literal('[');
    has += s.integer(10, el);
    s.literal(']');
    s.literal(',');
    has += s.space().token(off_tok, REG_TOKEN, '(');
    s.literal('(');
    has += s.token(base_tok, REG_TOKEN, ')');
    CHECK_MISSING(a, 4, has.n);

    uint32_t vt = vector_register(a, vt_tok);
    if (el < 0 || uint32_t(el) > F_DEL.mask()) ERROR(a, "Paramater `%d' out of valid range (0 - 15)", el);

    number_read n = read_number(off_tok.text, 0);
    if (off_tok.overlong || !n.fits_int32())
        ERROR(a, "Invalid offset `%.*s'", int(off_tok.text.size()), off_tok.text.data());
    const int32_t offset = int32_t(n.value);
    const int shift = row.spec[2];
    const int32_t unit = int32_t(1) << shift;
    if ((uint32_t(offset) & uint32_t(unit - 1)) != 0) ERROR(a, "offset must be %d byte aligned", unit);
    // 63 units: the most negative value of the offset field is never produced.
    const int32_t limit = int32_t(F_OFFSET.mask() >> 1) << shift;
    if (offset < -limit || offset > limit)
        ERROR(a, "Paramater `%.*s' out of valid range (-%x - %x)", int(off_tok.text.size()), off_tok.text.data(),
              unsigned(limit), unsigned(limit));

    uint32_t base = scalar_register(a, base_tok);
    return COP2_LS(row.spec, vt, uint32_t(el), offset, base);
}

}  // namespace kovel
