// The decoder one word at a time: every form, every unrecognised-word line,
// the number formats and name tables, and the bits each row reads.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dunvik.h"
#include "instruction_text.h"
#include "test_seed.h"

namespace {

using namespace rsp;

// Feeds single 32-bit words to the decoder and compares the text and the result code with expected
// lines. No label set is passed, so branch and jump targets appear as plain addresses and depend
// only on the word and pc. The builders special, imm, vec and vls pack fields into words for the
// table tests, while the last word tests start from the decoder's own rows and check that match,
// mask and read_mask agree with what find_row and the text do. Random words come from a seed that
// is shown on failure.
std::string decode(uint32_t word, uint32_t pc = 0x80, int* result = nullptr) {
    dunvik::line_buffer line;
    int r = dunvik::dunvik_one(line, pc, word, nullptr);
    // Callers that compare only the text leave result null.
    if (result) *result = r;
    // The stored length must agree with the null-terminated text, so every word decoded in these
    // tests also checks the buffer's bookkeeping.
    EXPECT_EQ(std::string(line.text).size(), line.len);
    return line.text;
}

// The arguments are in field order rd, rt, rs, which is the printed order only for shifts:
// (FN_SLLV, 4, 5, 6) reads `a0, a1, a2`. Arithmetic prints rs before rt, so (FN_ADD, 1, 2, 3)
// reads `at, v1, v0`.
constexpr uint32_t special(uint32_t fn, uint32_t rd, uint32_t rt, uint32_t rs, uint32_t sa = 0) {
    return MKOP(OP_SPECIAL) | MKFUNCT(fn) | MKRD(rd) | MKRT(rt) | MKRS(rs) | MKSA(sa);
}
// Takes the raw 16-bit field, so negative immediates are written as 0xFFFF and the like. With
// OP_REGIMM the rt argument is not a register but picks the branch, such as RI_BLTZ.
constexpr uint32_t imm(uint32_t op, uint32_t rt, uint32_t rs, uint32_t i) {
    return MKOP(op) | MKRT(rt) | MKRS(rs) | MKIMM(i);
}
// The selector shares the rs field with C2_VECTOR: it fills the four bits from bit 21, below the
// bit that marks a vector operation. Selector 5 adds 5 << 21 = 0x00A00000, turning 0x4A031050 into
// 0x4AA31050. For single-lane operations s1 is the destination lane, of which only the low three
// bits count.
constexpr uint32_t vec(uint32_t fn, uint32_t vd, uint32_t s1, uint32_t s2, uint32_t el) {
    return MKOP(OP_COP2) | MKRS(C2_VECTOR) | MKEL(el) | MKFUNCT(fn) | MKSA(vd) | MKRD(s1) | MKRT(s2);
}
// The offset is a signed 7-bit count of access units, not bytes: for lqv, 0x7F is -1 and prints as
// -0x0010, and 0x40 is -64 and prints as -0x0400. sub goes into the rd field and picks the
// mnemonic.
constexpr uint32_t vls(uint32_t op, uint32_t sub, uint32_t vt, uint32_t del, uint32_t off, uint32_t base) {
    return MKOP(op) | MKRD(sub) | MKRT(vt) | MKDEL(del) | F_OFFSET.pack(off) | MKRS(base);
}

struct decode_case {
    uint32_t word;
    const char* text;
    int result;  // 0 decoded, 1 unrecognised
    // Matters only to words with pc-relative targets; the other rows leave the default.
    uint32_t pc = 0x80;
};

TEST(DunvikDecode, EveryFormAndUnrecognisedLine) {
    // Branch targets wrap modulo 2^32: offset 0x8000 is -32768 words, and 0x84 - 0x20000 is
    // 0xFFFE0084. Signed immediates print a sign and a magnitude, so 0xABCD becomes -0x5433, as
    // 0x10000 - 0xABCD = 0x5433. Word 0xE8412441 has offset field 0x41, which is -63, times 16
    // bytes gives -0x03f0. Only the all-zero word is `nop`; 0x00000040 is still an `sll` to r0.
    // `jalr` leaves out its destination when that is ra.
    const decode_case cases[] = {
        // SPECIAL
        {0x00000000, "nop", 0},
        {0x00000040, "sll    r0, r0, 1", 0},
        {special(FN_SLL, 8, 9, 0, 31), "sll    t0, t1, 31", 0},
        {special(FN_SRL, 2, 3, 0, 4), "srl    v0, v1, 4", 0},
        {special(FN_SRA, 31, 30, 0, 16), "sra    ra, fp, 16", 0},
        {special(FN_SLLV, 4, 5, 6), "sllv   a0, a1, a2", 0},
        {special(FN_SRLV, 4, 5, 6), "srlv   a0, a1, a2", 0},
        {special(FN_SRAV, 4, 5, 6), "srav   a0, a1, a2", 0},
        {special(FN_JR, 0, 0, 31), "jr     ra", 0},
        {special(FN_JALR, 31, 0, 25), "jalr   t9", 0},
        {special(FN_JALR, 2, 0, 25), "jalr   t9, v0", 0},
        {0x0000000D, "break", 0},
        {special(FN_BREAK, 1, 2, 3, 4), "break", 0},  // the code field is not shown
        {special(FN_ADD, 1, 2, 3), "add    at, v1, v0", 0},
        {special(FN_ADDU, 1, 2, 3), "addu   at, v1, v0", 0},
        {special(FN_SUB, 1, 2, 3), "sub    at, v1, v0", 0},
        {special(FN_SUBU, 1, 2, 3), "subu   at, v1, v0", 0},
        {special(FN_AND, 1, 2, 3), "and    at, v1, v0", 0},
        {special(FN_OR, 1, 2, 3), "or     at, v1, v0", 0},
        {special(FN_XOR, 1, 2, 3), "xor    at, v1, v0", 0},
        {special(FN_NOR, 1, 2, 3), "nor    at, v1, v0", 0},
        {special(FN_SLT, 1, 2, 3), "slt    at, v1, v0", 0},
        {special(FN_SLTU, 1, 2, 3), "sltu   at, v1, v0", 0},
        {special(1, 0, 0, 0), "// ? (0x000001)", 1},  // %#08x: eight characters with the prefix
        {special(FN_SLTU + 1, 1, 2, 3), "// ? (0x62082c)", 1},
        // REGIMM: targets are pc + 4 + 4 * offset
        {imm(OP_REGIMM, RI_BLTZ, 8, 0xFFFF), "bltz   t0, 0x00000080", 0},
        {imm(OP_REGIMM, RI_BGEZ, 8, 3), "bgez   t0, 0x00000090", 0},
        {imm(OP_REGIMM, RI_BLTZAL, 8, 0), "bltzal t0, 0x00000084", 0},
        {imm(OP_REGIMM, RI_BGEZAL, 8, 0x8000), "bgezal t0, 0xFFFE0084", 0},
        {imm(OP_REGIMM, 2, 8, 0), "// ? (0x5020000)", 1},
        // jumps: the field times 4, no bits of pc merged in
        {MKOP(OP_J) | 0x40, "j      0x00000100", 0, 0x0FFFFFF0},
        {MKOP(OP_JAL) | F_TARGET.mask(), "jal    0x0FFFFFFC", 0},
        {0x1000FFFF, "beq    r0, r0, 0x00000080", 0},
        {imm(OP_BEQ, 9, 8, 3), "beq    t0, t1, 0x00000090", 0},
        {imm(OP_BNE, 0, 8, 0xFFFE), "bne    t0, r0, 0x0000007C", 0},
        {imm(OP_BLEZ, 0, 8, 1), "blez   t0, 0x00000088", 0},
        {imm(OP_BGTZ, 5, 8, 1), "bgtz   t0, 0x00000088", 0},  // rt is not looked at
        {imm(OP_BEQ, 0, 0, 0xFFFF), "beq    r0, r0, 0xFFFFFFFC", 0, 0xFFFFFFFC},  // wraps
        // immediates: signed lower-case, unsigned upper-case
        {imm(OP_ADDIU, 8, 8, 0xFFFF), "addiu  t0, t0, -0x0001", 0},
        {imm(OP_ADDIU, 8, 8, 0x8000), "addiu  t0, t0, -0x8000", 0},
        {imm(OP_ADDIU, 8, 8, 0x7FFF), "addiu  t0, t0, 0x7fff", 0},
        {imm(OP_ADDI, 1, 2, 0), "addi   at, v0, 0x0000", 0},
        {imm(OP_SLTI, 1, 2, 0xABCD), "slti   at, v0, -0x5433", 0},
        {imm(OP_SLTIU, 1, 2, 10), "sltiu  at, v0, 0x000a", 0},
        {imm(OP_ANDI, 1, 2, 0xabcd), "andi   at, v0, 0xABCD", 0},
        {imm(OP_ORI, 1, 2, 0xABCD), "ori    at, v0, 0xABCD", 0},
        {imm(OP_XORI, 1, 2, 0xFFFF), "xori   at, v0, 0xFFFF", 0},
        {imm(OP_LUI, 1, 7, 0x1234), "lui    at, 0x1234", 0},  // rs is not looked at
        {imm(OP_LW, 31, 29, 0xFFFC), "lw     ra, -0x0004(sp)", 0},
        {imm(OP_LB, 1, 2, 4), "lb     at, 0x0004(v0)", 0},
        {imm(OP_LH, 1, 2, 4), "lh     at, 0x0004(v0)", 0},
        {imm(OP_LBU, 1, 2, 4), "lbu    at, 0x0004(v0)", 0},
        {imm(OP_LHU, 1, 2, 4), "lhu    at, 0x0004(v0)", 0},
        {imm(OP_SB, 1, 2, 0x8000), "sb     at, -0x8000(v0)", 0},
        {imm(OP_SH, 1, 2, 4), "sh     at, 0x0004(v0)", 0},
        {imm(OP_SW, 1, 0, 0x7FFF), "sw     at, 0x7fff(r0)", 0},
        {0xFC000000, "// ? (0xfc000000)", 1},
        {MKOP(OP_SW + 1) | 5, "// ? (0xb0000005)", 1},
        // COP0
        {0x40082000, "mfc0   t0, SP_STATUS", 0},
        {MKOP(OP_COP0) | MKRS(C0_MTC0) | MKRT(8) | MKRD(20) | 0x7FF, "mtc0   t0, $20", 0},
        {MKOP(OP_COP0) | MKRS(2) | MKRT(8), "// ? (COP0) (0x40480000)", 1},
        // COP2 moves
        {MKOP(OP_COP2) | MKRS(C2_MTC2) | MKRT(1) | MKRD(3) | MKSA(2), "mtc2   at, ve3[2]", 0},
        {MKOP(OP_COP2) | MKRS(C2_MFC2) | MKRT(1) | MKRD(31) | MKSA(31), "mfc2   at, ve31[31]", 0},
        {MKOP(OP_COP2) | MKRS(C2_CFC2) | MKRT(2) | MKRD(1), "cfc2   v0, FLAG1", 0},
        {0x48C80800, "ctc2   t0, FLAG1", 0},
        {MKOP(OP_COP2) | MKRS(1), "// ? (COP2) (0x48200000)", 1},
        {MKOP(OP_COP2) | MKRS(15), "// ? (COP2) (0x49e00000)", 1},
        // vector operations
        {0x4A031050, "vadd   ve1, ve2, ve3[0]", 0},
        {0x4AA31050, "vadd   ve1, ve2, ve3[5]", 0},
        {vec(VF_VMULF, 1, 2, 3, 0), "vmulf  ve1, ve2, ve3[0]", 0},
        {vec(VF_VNXOR, 31, 30, 29, 15), "vnxor  ve31, ve30, ve29[15]", 0},
        {vec(VF_VABS, 1, 2, 3, 8), "vabs   ve1, ve2, ve3[8]", 0},
        {vec(VF_VSAW, 4, 0, 0, EL_ACCUM_H), "vsaw   ve4, ACCUM_H", 0},
        {vec(VF_VSAW, 4, 7, 7, EL_ACCUM_M), "vsaw   ve4, ACCUM_M", 0},
        {0x4B40005D, "vsaw   ve1, ACCUM_L", 0},
        {vec(VF_VSAW, 4, 0, 0, 3), "vsaw   ve4, 3", 0},
        {0x4B831070, "vrcp   ve1[2], ve3[4]", 0},
        {vec(VF_VRCP, 1, 1, 2, 11), "vrcp   ve1[1], ve2[3]", 0},
        {vec(VF_VRCP, 1, 1, 2, 2), "vrcp   ve1[1], ve2[6]", 0},
        {vec(VF_VRSQH, 1, 0x1F, 2, 15), "vrsqh  ve1[7], ve2[7]", 0},  // high bits of s1 ignored
        {vec(VF_VMOV, 1, 0, 2, 3), "vmov   ve1[0], ve2[7]", 0},
        {vec(VF_VSUT, 1, 2, 3, 4), "vsut???", 0},
        {vec(VF_VNOP, 1, 2, 3, 4), "vnop", 0},
        {vec(22, 1, 2, 3, 0), "// ? (VECTOR OP) (0x4a031056)", 1},
        {vec(63, 0, 0, 0, 0), "// ? (VECTOR OP) (0x4a00003f)", 1},
        // vector loads and stores: the offset in units of the access size
        {0xC841207F, "lqv    ve1[0], -0x0010(v0)", 0},
        {vls(OP_LWC2, LS_QV, 1, 0, 0x7F, 29), "lqv    ve1[0], -0x0010(sp)", 0},
        {vls(OP_LWC2, LS_QV, 1, 0, 0x40, 29), "lqv    ve1[0], -0x0400(sp)", 0},
        {vls(OP_LWC2, LS_BV, 1, 0, 0x3F, 29), "lbv    ve1[0], 0x003f(sp)", 0},
        {vls(OP_LWC2, LS_SV, 2, 15, 0x3F, 1), "lsv    ve2[15], 0x007e(at)", 0},
        {vls(OP_LWC2, LS_TV, 1, 0, 0, 2), "ltv    ve1[0], 0x0000(v0)", 0},
        {0xE8412441, "sqv    ve1[8], -0x03f0(v0)", 0},
        {vls(OP_SWC2, LS_DV, 3, 1, 0x01, 4), "sdv    ve3[1], 0x0008(a0)", 0},
        {vls(OP_LWC2, LS_COUNT, 1, 0, 0, 2), "// ? (LWC2) (0xc8416000)", 1},
        {vls(OP_SWC2, 31, 1, 0, 0, 2), "// ? (SWC2) (0xe841f800)", 1},
    };
    for (const decode_case& c : cases) {
        int result = -1;
        // This call also fills result, so it has to stay ahead of the check below.
        EXPECT_EQ(decode(c.word, c.pc, &result), c.text) << std::hex << c.word;
        // Only zero against nonzero is compared; the exact nonzero value is not fixed here.
        EXPECT_EQ(result != 0, c.result != 0) << std::hex << c.word;
    }
}

// Every mnemonic of each vector load/store group with its unit.
TEST(DunvikDecode, VectorLoadStoreUnits) {
    // The three arrays are indexed by the sub-operation number, so their order is that of the LS_
    // values. The loop runs to LS_COUNT, so a new sub-operation needs an entry in each array, or
    // the loop reads past their ends.
    const char* loads[] = {"lbv", "lsv", "llv", "ldv", "lqv", "lrv", "lpv", "luv", "lhv", "lfv", "lwv", "ltv"};
    const char* stores[] = {"sbv", "ssv", "slv", "sdv", "sqv", "srv", "spv", "suv", "shv", "sfv", "swv", "stv"};
    // Bytes per offset step, which is not always the bytes moved: lpv and luv step by 8, lhv and
    // lfv by 16.
    const int units[] = {1, 2, 4, 8, 16, 16, 8, 8, 16, 16, 16, 16};
    for (uint32_t sub = 0; sub < LS_COUNT; ++sub) {
        char expect[64];
        // Offset field 1 must print as one unit, so llv shows 0x0004. The mnemonic is padded to
        // seven columns, which puts the operands at a fixed place.
        std::snprintf(expect, sizeof expect, "%-7sve1[2], 0x%04x(v0)", loads[sub], units[sub]);
        EXPECT_EQ(decode(vls(OP_LWC2, sub, 1, 2, 1, 2)), expect);
        // 0x7E is -2 in seven bits, so the stores cover the negative side: slv shows -0x0008 and
        // sqv -0x0020.
        std::snprintf(expect, sizeof expect, "%-7sve1[2], -0x%04x(v0)", stores[sub], 2 * units[sub]);
        EXPECT_EQ(decode(vls(OP_SWC2, sub, 1, 2, 0x7E, 2)), expect);
    }
}

TEST(DunvikDecode, VectorMnemonicsByFunction) {
    // Operations that print three registers and the selector as a plain number. Different register
    // numbers in each place make a swapped field visible.
    const std::pair<uint32_t, const char*> ops[] = {
        {VF_VMULF, "vmulf"}, {VF_VMULU, "vmulu"}, {VF_VRNDP, "vrndp"}, {VF_VMULQ, "vmulq"}, {VF_VMUDL, "vmudl"},
        {VF_VMUDM, "vmudm"}, {VF_VMUDN, "vmudn"}, {VF_VMUDH, "vmudh"}, {VF_VMACF, "vmacf"}, {VF_VMACU, "vmacu"},
        {VF_VRNDN, "vrndn"}, {VF_VMACQ, "vmacq"}, {VF_VMADL, "vmadl"}, {VF_VMADM, "vmadm"}, {VF_VMADN, "vmadn"},
        {VF_VMADH, "vmadh"}, {VF_VADD, "vadd"},   {VF_VSUB, "vsub"},   {VF_VABS, "vabs"},   {VF_VADDC, "vaddc"},
        {VF_VSUBC, "vsubc"}, {VF_VLT, "vlt"},     {VF_VEQ, "veq"},     {VF_VNE, "vne"},     {VF_VGE, "vge"},
        {VF_VCL, "vcl"},     {VF_VCH, "vch"},     {VF_VCR, "vcr"},     {VF_VMRG, "vmrg"},   {VF_VAND, "vand"},
        {VF_VNAND, "vnand"}, {VF_VOR, "vor"},     {VF_VNOR, "vnor"},   {VF_VXOR, "vxor"},   {VF_VNXOR, "vnxor"},
    };
    for (const auto& [fn, name] : ops) {
        char expect[64];
        std::snprintf(expect, sizeof expect, "%-7sve4, ve5, ve6[7]", name);
        EXPECT_EQ(decode(vec(fn, 4, 5, 6, 7)), expect);
    }
    // Operations on one lane: s1 prints as the lane of the destination, and the selector is
    // resolved to a source lane instead of being printed raw.
    const std::pair<uint32_t, const char*> lanes[] = {
        {VF_VRCP, "vrcp"}, {VF_VRCPL, "vrcpl"}, {VF_VRCPH, "vrcph"}, {VF_VMOV, "vmov"},
        {VF_VRSQ, "vrsq"}, {VF_VRSQL, "vrsql"}, {VF_VRSQH, "vrsqh"},
    };
    for (const auto& [fn, name] : lanes) {
        char expect[64];
        std::snprintf(expect, sizeof expect, "%-7sve4[5], ve6[3]", name);
        EXPECT_EQ(decode(vec(fn, 4, 5, 6, EL_SINGLE_LANE + 3)), expect);
    }
    // Functions without a mnemonic.
    for (uint32_t fn : {22u, 23u, 24u, 25u, 26u, 27u, 28u, 30u, 31u, 46u, 47u, 56u, 57u, 60u, 63u}) {
        int result = 0;
        // The first 17 characters are the fixed part up to and including the space; the hex word
        // after it differs for each function and is left out.
        EXPECT_EQ(decode(vec(fn, 0, 0, 0, 0), 0x80, &result).substr(0, 17), "// ? (VECTOR OP) ") << fn;
        EXPECT_NE(result, 0);
    }
}

TEST(DunvikDecode, NameTables) {
    // Indexed by register number, as is the cop0 table below.
    const char* scalar[32] = {"r0", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                              "t3", "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                              "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    const char* cop0[16] = {"SP_MEM_ADDR", "SP_DRAM_ADDR", "SP_RD_LEN",   "SP_WR_LEN",  "SP_STATUS",   "SP_DMA_FULL",
                            "SP_DMA_BUSY", "SP_SEMAPHORE", "DPC_START",   "DPC_END",    "DPC_CURRENT", "DPC_STATUS",
                            "DPC_CLOCK",   "DPC_BUFBUSY",  "DPC_PIPEBUSY", "DPC_TMEM"};
    for (uint32_t r = 0; r < 32; ++r) {
        const std::string s = scalar[r];
        EXPECT_EQ(decode(special(FN_JR, 0, 0, r)), "jr     " + s);
        // One register in all three fields shows that each field uses the same table, but cannot
        // show a swap; the distinct registers of the form table do that.
        EXPECT_EQ(decode(special(FN_OR, r, r, r)), "or     " + s + ", " + s + ", " + s);
        const std::string v = "ve" + std::to_string(r);
        EXPECT_EQ(decode(vec(VF_VADD, r, r, r, 0)), "vadd   " + v + ", " + v + ", " + v + "[0]");
        // Only 16 coprocessor registers have names; from 16 on the decoder falls back to the
        // number, as in `$20`.
        const std::string c0 = r < 16 ? cop0[r] : std::string("$").append(std::to_string(r));
        EXPECT_EQ(decode(MKOP(OP_COP0) | MKRS(C0_MFC0) | MKRT(r) | MKRD(r)), "mfc0   " + s + ", " + c0);
    }
    // The lane patterns: the digit at position 7 - destination lane.
    const char* patterns[16] = {"01234567", "01234567", "00224466", "11335577", "00004444", "11115555",
                                "22226666", "33337777", "00000000", "11111111", "22222222", "33333333",
                                "44444444", "55555555", "66666666", "77777777"};
    for (uint32_t el = 0; el < 16; ++el)
        for (uint32_t lane = 0; lane < 8; ++lane) {
            // Lane 0 is the rightmost digit. Selector 2 is 00224466, so lane 1 reads position 6
            // and gets 6, and lane 7 reads position 0 and gets 0.
            std::string expect = "vmov   ve1[" + std::to_string(lane) + "], ve2[" + patterns[el][7 - lane] + "]";
            EXPECT_EQ(decode(vec(VF_VMOV, 1, lane, 2, el)), expect);
        }
}

// Starts from each table row, builds a word that the row should own, and expects the lookup to
// return that very row. A row hidden behind another with an overlapping pattern fails here.
TEST(DunvikDecode, EveryRowIsFoundByItsSelector) {
    for (const dunvik::decode_row& r : dunvik::decode_rows()) {
        if (testgen::lists_whole_word(r)) continue;
        // The row's fixed bits plus a one in each operand bit it reads. Bits it does not read stay
        // zero.
        uint32_t w = r.match | (r.read_mask() & ~r.mask);
        // Compares addresses, so find_row must return a reference into the same table that
        // decode_rows walks, not a copy.
        EXPECT_EQ(&dunvik::find_row(w), &r) << r.mnemonic;
        // The bits that select a row must count as read. Otherwise the bit-flipping test below
        // would treat a selecting bit as one that cannot matter.
        EXPECT_EQ(r.read_mask() & r.mask, r.mask) << r.mnemonic;
    }
}

// Bits outside a row's read bits never change its line; bits inside do (the
// lane patterns of single-lane operations excepted, which give several
// selectors one lane).
TEST(DunvikDecode, ReadBitsDecideTheText) {
    // The seed goes into the trace, so a failing run can be repeated with the same words.
    const uint32_t seed = test_seed(1234);
    SCOPED_TRACE(seed_trace(seed));
    std::mt19937 rng(seed);
    int checked_outside = 0;
    for (const dunvik::decode_row& r : dunvik::decode_rows()) {
        int found = 0;
        // Aims for 40 words per row but gives up after 2000 draws, since a row with narrow
        // conditions may lose many draws to its neighbours.
        for (int attempt = 0; attempt < 2000 && found < 40; ++attempt) {
            // Keeps the selecting bits at their match value and randomizes all the others,
            // including those the row does not read.
            uint32_t w = r.match | (uint32_t(rng()) & ~r.mask);
            if (&dunvik::find_row(w) != &r) continue;  // another row of the group
            ++found;
            const std::string text = decode(w);
            // Flips one bit at a time, so a failure names the bit whose read_mask entry disagrees
            // with the text.
            for (unsigned bit = 0; bit < 32; ++bit) {
                const uint32_t flipped = w ^ (1u << bit);
                if (!(r.read_mask() & (1u << bit))) {
                    if (flipped == 0) continue;  // sll turning into the all-zero nop
                    // An unread bit must not move the word to another row either; equal text alone
                    // could hide that.
                    EXPECT_EQ(&dunvik::find_row(flipped), &r) << r.mnemonic << " bit " << bit;
                    EXPECT_EQ(decode(flipped), text) << r.mnemonic << " bit " << bit;
                    ++checked_outside;
                } else if (!(r.ops.has(operand_names::vt_lane) && F_EL.bits() & (1u << bit))) {
                    // A read bit has to show up in the line, whether it changes an operand or the
                    // row. Selector bits of single-lane operations are exempt: selectors 0 and 1
                    // have the same pattern 01234567, so flipping the lowest one can leave the
                    // text as it was.
                    EXPECT_NE(decode(flipped), text) << r.mnemonic << " bit " << bit << std::hex << " " << w;
                }
            }
        }
        // Without this, a row that no random word reached would pass with nothing checked.
        EXPECT_GT(found, 0) << r.mnemonic;
    }
    // Guards the unread-bit half of the test in the same way: were read_mask to claim nearly every
    // bit, few flips would reach that branch.
    EXPECT_GT(checked_outside, 1000);
}

TEST(DunvikDecode, SignedHexAndLongNames) {
    // Both ends of the 16-bit range are here. -32768 has no positive counterpart in 16 bits, so
    // its magnitude 0x8000 must be formed in a wider type.
    const std::pair<int32_t, const char*> values[] = {
        {0, "0x0000"}, {1, "0x0001"}, {-1, "-0x0001"}, {32767, "0x7fff"}, {-32768, "-0x8000"}, {1008, "0x03f0"},
    };
    for (const auto& [v, text] : values) {
        // A new buffer for each value, because the put functions append to what is there.
        dunvik::line_buffer line;
        line.put_signed_hex16(v);
        EXPECT_STREQ(line.text, text);
    }
    // The line buffer cuts, never overruns.
    dunvik::line_buffer line;
    // Writes 320 characters in steps of eight, more than the buffer takes, so the limit is met by
    // repeated appends and not by one long string.
    for (int i = 0; i < 40; ++i) line.put("abcdefgh");
    EXPECT_EQ(line.len, dunvik::LINE_TEXT_MAX);
    // The cut text must still end in a null directly after its last kept character, so
    // LINE_TEXT_MAX counts the characters without the terminator.
    EXPECT_EQ(std::string(line.text).size(), dunvik::LINE_TEXT_MAX);
}

}  // namespace
