// The RSP instruction word: field positions, packers, extractors and
// every opcode, function and sub-operation number. Both the assembler's opcode
// table and the disassembler's decoders refer to these names; no number of the
// instruction set is written anywhere else.
#pragma once

#include <cstdint>

namespace rsp {

// One field of the word: `width` bits starting at bit `shift`.
struct field {
    unsigned shift;
    unsigned width;

    constexpr uint32_t mask() const { return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u); }
    // The bits of the word that this field occupies.
    constexpr uint32_t bits() const { return mask() << shift; }
    constexpr uint32_t pack(uint32_t v) const { return (v & mask()) << shift; }
    constexpr uint32_t get(uint32_t word) const { return (word >> shift) & mask(); }
};

inline constexpr field F_OP{26, 6};      // primary opcode
inline constexpr field F_RS{21, 5};      // source / base register, group selector
inline constexpr field F_RT{16, 5};      // target register, REGIMM selector
inline constexpr field F_RD{11, 5};      // destination, COP register, vector load/store sub-op
inline constexpr field F_SA{6, 5};       // shift amount, mfc2/mtc2 element
inline constexpr field F_FUNCT{0, 6};    // SPECIAL and vector function
inline constexpr field F_IMM{0, 16};     // immediate, offset, branch offset
inline constexpr field F_TARGET{0, 26};  // jump target in words
inline constexpr field F_VOP{25, 1};     // set in a vector computational word
inline constexpr field F_EL{21, 4};      // vector element selector
inline constexpr field F_DEL{7, 4};      // vector load/store element
inline constexpr field F_OFFSET{0, 7};   // vector load/store offset in units
// Roles of the register fields in a vector operation.
inline constexpr field F_VD = F_SA;   // dest
inline constexpr field F_VS1 = F_RD;  // s1
inline constexpr field F_VS2 = F_RT;  // s2
// The destination lane of a single-lane operation: the low three bits of s1.
inline constexpr field F_VS1_LANE{F_VS1.shift, 3};

// ---- primary opcodes ---------------------------------------------------------
enum : uint32_t {
    OP_SPECIAL = 0,
    OP_REGIMM = 1,
    OP_J = 2,
    OP_JAL = 3,
    OP_BEQ = 4,
    OP_BNE = 5,
    OP_BLEZ = 6,
    OP_BGTZ = 7,
    OP_ADDI = 8,
    OP_ADDIU = 9,
    OP_SLTI = 10,
    OP_SLTIU = 11,
    OP_ANDI = 12,
    OP_ORI = 13,
    OP_XORI = 14,
    OP_LUI = 15,
    OP_COP0 = 16,
    OP_COP2 = 18,
    OP_LB = 32,
    OP_LH = 33,
    OP_LW = 35,
    OP_LBU = 36,
    OP_LHU = 37,
    OP_SB = 40,
    OP_SH = 41,
    OP_SW = 43,
    OP_LWC2 = 50,
    OP_SWC2 = 58,
};

// ---- SPECIAL functions (op 0) ------------------------------------------------
enum : uint32_t {
    FN_SLL = 0,  // also nop, the all-zero word
    FN_SRL = 2,
    FN_SRA = 3,
    FN_SLLV = 4,
    FN_SRLV = 6,
    FN_SRAV = 7,
    FN_JR = 8,
    FN_JALR = 9,
    FN_BREAK = 13,
    FN_ADD = 32,
    FN_ADDU = 33,
    FN_SUB = 34,
    FN_SUBU = 35,
    FN_AND = 36,
    FN_OR = 37,
    FN_XOR = 38,
    FN_NOR = 39,
    FN_SLT = 42,
    FN_SLTU = 43,
};

// ---- REGIMM branch kinds (op 1, rt field) ------------------------------------
enum : uint32_t {
    RI_BLTZ = 0,
    RI_BGEZ = 1,
    RI_BLTZAL = 16,
    RI_BGEZAL = 17,
};

// The register that jal, bltzal, bgezal and jalr without rd write the return
// address to (ra).
inline constexpr uint32_t REG_LINK = 31;

// ---- COP0 moves (op 16, rs field) --------------------------------------------
enum : uint32_t {
    C0_MFC0 = 0,
    C0_MTC0 = 4,
};

// ---- COP2 moves and the vector marker (op 18, rs field) ----------------------
enum : uint32_t {
    C2_MFC2 = 0,
    C2_CFC2 = 2,
    C2_MTC2 = 4,
    C2_CTC2 = 6,
    C2_VECTOR = 16,  // bit 25 set: a vector operation, el in bits 24-21
};

// ---- vector functions (op 18, bit 25 set) ------------------------------------
enum : uint32_t {
    VF_VMULF = 0,
    VF_VMULU = 1,
    VF_VRNDP = 2,
    VF_VMULQ = 3,
    VF_VMUDL = 4,
    VF_VMUDM = 5,
    VF_VMUDN = 6,
    VF_VMUDH = 7,
    VF_VMACF = 8,
    VF_VMACU = 9,
    VF_VRNDN = 10,
    VF_VMACQ = 11,
    VF_VMADL = 12,
    VF_VMADM = 13,
    VF_VMADN = 14,
    VF_VMADH = 15,
    VF_VADD = 16,
    VF_VSUB = 17,
    VF_VSUT = 18,  // decoded by the disassembler as a placeholder only
    VF_VABS = 19,
    VF_VADDC = 20,
    VF_VSUBC = 21,
    VF_VSAW = 29,
    VF_VLT = 32,
    VF_VEQ = 33,
    VF_VNE = 34,
    VF_VGE = 35,
    VF_VCL = 36,
    VF_VCH = 37,
    VF_VCR = 38,
    VF_VMRG = 39,
    VF_VAND = 40,
    VF_VNAND = 41,
    VF_VOR = 42,
    VF_VNOR = 43,
    VF_VXOR = 44,
    VF_VNXOR = 45,
    VF_VRCP = 48,
    VF_VRCPL = 49,
    VF_VRCPH = 50,
    VF_VMOV = 51,
    VF_VRSQ = 52,
    VF_VRSQL = 53,
    VF_VRSQH = 54,
    VF_VNOP = 55,  // decoded by the disassembler only
};

// Accumulator slices of vsaw, carried in el.
enum : uint32_t {
    EL_ACCUM_H = 8,
    EL_ACCUM_M = 9,
    EL_ACCUM_L = 10,
};
// Single-lane operations carry 8 + the source lane in el.
inline constexpr uint32_t EL_SINGLE_LANE = 8;

// ---- vector loads (op 50) and stores (op 58), sub-operation in rd ------------
enum : uint32_t {
    LS_BV = 0,
    LS_SV = 1,
    LS_LV = 2,
    LS_DV = 3,
    LS_QV = 4,
    LS_RV = 5,
    LS_PV = 6,
    LS_UV = 7,
    LS_HV = 8,
    LS_FV = 9,
    LS_WV = 10,
    LS_TV = 11,
    LS_COUNT = 12,
};

// log2 of the offset unit in bytes of each vector load/store sub-operation.
inline constexpr int LS_SHIFT[LS_COUNT] = {0, 1, 2, 3, 4, 4, 3, 3, 4, 4, 4, 4};
constexpr int ls_shift(uint32_t subop) { return subop < LS_COUNT ? LS_SHIFT[subop] : 0; }

// ---- field packers: mask to the field, shift into place ----------------------
constexpr uint32_t MKOP(uint32_t v) { return F_OP.pack(v); }
constexpr uint32_t MKRS(uint32_t v) { return F_RS.pack(v); }
constexpr uint32_t MKRT(uint32_t v) { return F_RT.pack(v); }
constexpr uint32_t MKRD(uint32_t v) { return F_RD.pack(v); }
constexpr uint32_t MKSA(uint32_t v) { return F_SA.pack(v); }
constexpr uint32_t MKEL(uint32_t v) { return F_EL.pack(v); }
constexpr uint32_t MKIMM(uint32_t v) { return F_IMM.pack(v); }
constexpr uint32_t MKDEL(uint32_t v) { return F_DEL.pack(v); }
constexpr uint32_t MKFUNCT(uint32_t v) { return F_FUNCT.pack(v); }

// ---- field extractors (disassembler) ----------------------------------------
constexpr uint32_t OPCODE(uint32_t w) { return F_OP.get(w); }
constexpr uint32_t RSREG(uint32_t w) { return F_RS.get(w); }
constexpr uint32_t RTREG(uint32_t w) { return F_RT.get(w); }
constexpr uint32_t RDREG(uint32_t w) { return F_RD.get(w); }
constexpr uint32_t SHIFT(uint32_t w) { return F_SA.get(w); }
constexpr uint32_t FUNCT(uint32_t w) { return F_FUNCT.get(w); }
constexpr int32_t SIMM16(uint32_t w) { return int32_t(int16_t(uint16_t(F_IMM.get(w)))); }
constexpr uint32_t UIMM16(uint32_t w) { return F_IMM.get(w); }
// The jump target field of j/jal: the target address in words.
constexpr uint32_t JUMP_INDEX(uint32_t w) { return F_TARGET.get(w); }
constexpr uint32_t VDREG(uint32_t w) { return F_VD.get(w); }
constexpr uint32_t VS1REG(uint32_t w) { return F_VS1.get(w); }
constexpr uint32_t VS2REG(uint32_t w) { return F_VS2.get(w); }
constexpr uint32_t EL(uint32_t w) { return F_EL.get(w); }
// The element of a vector load or store.
constexpr uint32_t LS_ELEMENT(uint32_t w) { return F_DEL.get(w); }
// The 7-bit vector load/store offset as a two's-complement number, -64..63.
constexpr int32_t VOFFSET(uint32_t w) {
    int32_t v = int32_t(F_OFFSET.get(w));
    return v >= 64 ? v - 128 : v;
}
constexpr bool IS_VECTOR_OP(uint32_t w) { return F_VOP.get(w) != 0; }

// Where a j/jal reaches from its delay slot at `slot`: every target below
// 0x4000000 (the word keeps address bits 25-2), and from a delay slot at
// 0x4000000 or above any target of the same 256 MiB region (the word then
// keeps bits 27-2, as MIPS jumps do; the RSP's program counter keeps only the
// low 12 bits of them).
inline constexpr uint32_t JUMP_LOW_LIMIT = F_TARGET.mask() + 1;  // 0x4000000
inline constexpr uint32_t JUMP_REGION_BITS = 0xF0000000u;
constexpr bool jump_reaches(uint32_t slot, uint32_t target) {
    return target < JUMP_LOW_LIMIT ||
           (slot >= JUMP_LOW_LIMIT && (slot & JUMP_REGION_BITS) == (target & JUMP_REGION_BITS));
}
// The target field of a jump to `target` that jump_reaches.
constexpr uint32_t jump_field(uint32_t target) { return (target & ~JUMP_REGION_BITS) >> 2; }

// The largest vector load/store offset, in units, that the assembler writes
// either way (the field's -64 is never produced).
inline constexpr int32_t LS_OFFSET_UNITS_MAX = int32_t(F_OFFSET.mask() >> 1);

// Branch target of a branch word at address pc; jump target of a j/jal word.
constexpr uint32_t BRANCH_TARGET(uint32_t pc, uint32_t w) { return pc + 4u + (uint32_t(SIMM16(w)) << 2); }
constexpr uint32_t JUMP_TARGET(uint32_t w) { return JUMP_INDEX(w) << 2; }

// Fetch and store, most significant byte first.
constexpr uint32_t U32(const uint8_t* x) {
    return uint32_t(x[0]) << 24 | uint32_t(x[1]) << 16 | uint32_t(x[2]) << 8 | uint32_t(x[3]);
}
inline void setU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void setU16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void setU8(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); }

}  // namespace rsp
