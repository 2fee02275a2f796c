// The printers of the coprocessor rows: COP0 moves, COP2 moves, vector
// operations, and vector loads and stores.
#include "dunvik.h"
#include "rsp_regs.h"

namespace dunvik {

using namespace rsp;

namespace {

// The lanes of s2 that each element selector feeds to the eight lanes.
const char* const element2[16] = {
    "01234567", "01234567", "00224466", "11335577", "00004444", "11115555", "22226666", "33337777",
    "00000000", "11111111", "22222222", "33333333", "44444444", "55555555", "66666666", "77777777",
};

// A register with a bracketed number after it: "ve3[2]".
line_buffer& put_indexed(line_buffer& line, reg_ref name, uint32_t index) {
    return line.put_reg(name).put('[').put_dec(index).put(']');
}

}  // namespace

// Appends the mnemonic, then the operands that row.kind calls for. The row must be the one that
// decodes op, because the kind alone decides which bits of op are read as which register or
// number. A kind without a case here leaves the mnemonic alone on the line.
void disasm_cop(line_buffer& line, const decode_row& row, uint32_t op) {
    const auto& reg = SCALAR_TABLE;
    const auto& vreg = VECTOR_TABLE;
    line.put_mnemonic(row);
    switch (row.kind) {
        case form::cop0_rt_c0rd:
            line.put_reg(reg[RTREG(op)]).put_sep().put_reg(COP0_TABLE[RDREG(op)]);
            break;
        case form::cop2_rt_vrd_dest:
            line.put_reg(reg[RTREG(op)]).put_sep();
            put_indexed(line, vreg[RDREG(op)], SHIFT(op));
            break;
        case form::cop2_rt_flag:
            line.put_reg(reg[RTREG(op)]).put_sep().put(FLAG_PREFIX).put_dec(RDREG(op));
            break;
        case form::cop2v_vl_s1_s2_el:
            line.put_reg(vreg[VDREG(op)]).put_sep().put_reg(vreg[VS1REG(op)]).put_sep();
            put_indexed(line, vreg[VS2REG(op)], EL(op));
            break;
        case form::cop2v_vl_accum:
            line.put_reg(vreg[VDREG(op)]).put_sep();
            // An element with no accumulator name gives null here and is written as its plain
            // number, so the line still shows the field's value.
            if (const char* slice = accumulator_name(EL(op)))
                line.put(std::string_view(slice));
            else
                line.put_dec(EL(op));
            break;
        case form::cop2v_vl_8_s2_8: {
            const uint32_t lane = F_VS1_LANE.get(op);
            put_indexed(line, vreg[VDREG(op)], lane).put_sep().put_reg(vreg[VS2REG(op)]).put('[');
            line.put(element2[EL(op)][F_VS1_LANE.mask() - lane]).put(']');
            break;
        }
        case form::cop2_loadstore:
            // The vector register of a load or store stands in the field that holds a scalar
            // register in the moves above; the base register is a scalar one.
            put_indexed(line, vreg[RTREG(op)], DEL(op)).put_sep();
            // The offset field counts units of the access size, which the sub-operation gives as a
            // shift, and is printed in bytes: with a shift of 3, an offset of 2 is written as 16
            // in hexadecimal.
            line.put_signed_hex16(VOFFSET(op) * (1 << ls_shift(RDREG(op))));
            line.put('(').put_reg(reg[RSREG(op)]).put(')');
            break;
        default:
            break;
    }
}

}  // namespace dunvik
