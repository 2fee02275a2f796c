// The decoders of the coprocessor rows: COP0 moves, COP2 moves, vector
// operations, and vector loads and stores.
#include "dunvik.h"

namespace dunvik {

using namespace rsp;

namespace {

const char* const vreg[32] = {
    "ve0",  "ve1",  "ve2",  "ve3",  "ve4",  "ve5",  "ve6",  "ve7",  "ve8",  "ve9",  "ve10",
    "ve11", "ve12", "ve13", "ve14", "ve15", "ve16", "ve17", "ve18", "ve19", "ve20", "ve21",
    "ve22", "ve23", "ve24", "ve25", "ve26", "ve27", "ve28", "ve29", "ve30", "ve31",
};

const char* const cop0_regs[32] = {
    "SP_MEM_ADDR", "SP_DRAM_ADDR", "SP_RD_LEN",  "SP_WR_LEN",   "SP_STATUS",   "SP_DMA_FULL",
    "SP_DMA_BUSY", "SP_SEMAPHORE", "DPC_START",  "DPC_END",     "DPC_CURRENT", "DPC_STATUS",
    "DPC_CLOCK",   "DPC_BUFBUSY",  "DPC_PIPEBUSY", "DPC_TMEM",  "$16",         "$17",
    "$18",         "$19",          "$20",        "$21",         "$22",         "$23",
    "$24",         "$25",          "$26",        "$27",         "$28",         "$29",
    "$30",         "$31",
};

const char* const element[16] = {
    "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]",
    "[8]", "[9]", "[10]", "[11]", "[12]", "[13]", "[14]", "[15]",
};

// The lanes of s2 that each element selector feeds to the eight lanes.
const char* const element2[16] = {
    "01234567", "01234567", "00224466", "11335577", "00004444", "11115555", "22226666", "33337777",
    "00000000", "11111111", "22222222", "33333333", "44444444", "55555555", "66666666", "77777777",
};

}  // namespace

void disasm_cop(line_buffer& line, const decode_row& row, uint32_t op) {
    const char* m = row.mnemonic;
    switch (row.kind) {
        case form::c0_move:
            line.print("%-7s%s, %s", m, reg[RTREG(op)], cop0_regs[RDREG(op)]);
            break;
        case form::c2_move:
            line.print("%-7s%s, %s[%u]", m, reg[RTREG(op)], vreg[RDREG(op)], SHIFT(op));
            break;
        case form::c2_ctrl:
            line.print("%-7s%s, FLAG%u", m, reg[RTREG(op)], RDREG(op));
            break;
        case form::v_3op:
            line.print("%-7s%s, %s, %s%s", m, vreg[VDREG(op)], vreg[VS1REG(op)], vreg[VS2REG(op)],
                       element[EL(op)]);
            break;
        case form::v_saw: {
            const char* vd = vreg[VDREG(op)];
            switch (EL(op)) {
                case EL_ACCUM_H: line.print("%-7s%s, ACCUM_H", m, vd); break;
                case EL_ACCUM_M: line.print("%-7s%s, ACCUM_M", m, vd); break;
                case EL_ACCUM_L: line.print("%-7s%s, ACCUM_L", m, vd); break;
                default: line.print("%-7s%s, %u", m, vd, EL(op)); break;
            }
            break;
        }
        case form::v_lane: {
            const uint32_t lane = F_VS1_LANE.get(op);
            line.print("%-7s%s[%u], %s[%c]", m, vreg[VDREG(op)], lane, vreg[VS2REG(op)],
                       element2[EL(op)][F_VS1_LANE.mask() - lane]);
            break;
        }
        case form::v_ls:
            line.print("%-7s%s[%u], ", m, vreg[RTREG(op)], DEL(op));
            signed_imm16(line, VOFFSET(op) * (1 << ls_shift(RDREG(op))));
            line.print("(%s)", reg[RSREG(op)]);
            break;
        default:
            break;
    }
}

}  // namespace dunvik
