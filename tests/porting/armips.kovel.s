# armips.asm: concatenate two 4x4 s15.16 matrices in DMEM, in the style of
# armips microcode (.rsp): equ aliases, lane elements [N], [Nh], # comments.
#
# out = a * b, row-major like the CPU libraries: the 16 integer halves of a
# matrix, then its 16 fractions.  Two rows of a at a time: lanes 0-3 hold
# row r, lanes 4-7 row r + 1.

.include "armips_names.inc"

.equ MTX_A,          0x0100
.equ MTX_B,          0x0140
.equ MTX_OUT,        0x0180
.equ MTX_FRAC,       0x20            # fractions after the integers
TASK_FLAGS = 0x0000
TASK_DRAM = 0x0004
.equ FLAG_SCALE,     0x0001

.equ DMA_FULL,       $5
.equ DMA_BUSY,       $6

.equ vzero,          v0
.equ vconst,         v1              // [0] = 2, [1] = 0x7fff
.equ vai,            v16             # two rows of a: integers
.equ vaf,            v17             #   fractions
.equ vri,            v18             # two rows of the result
.equ vrf,            v19
.equ vinv,           v20

.macro load_b_row ri, rf, row
    ldv     \ri[0], \row * 8(s1)
    ldv     \ri[8], \row * 8(s1)
    ldv     \rf[0], MTX_FRAC + \row * 8(s1)
    ldv     \rf[8], MTX_FRAC + \row * 8(s1)
.endm

.macro dma_wait
1:  mfc0    t0, DMA_BUSY
    bnez    t0, 1b
    nop
.endm

mtx_mul:
    ori     s0, zero, MTX_A
    ori     s1, zero, MTX_B
    ori     s2, zero, MTX_OUT
    vxor    vzero, vzero, vzero
    lw      t1, TASK_FLAGS
    ori     t2, zero, 0x7fff
    mtc2    t2, vconst[e2]          # lane 1
    ori     t2, zero, 2
    mtc2    t2, vconst[0]           # lane 0
    load_b_row v8, v12, 0
    load_b_row v9, v13, 1
    load_b_row v10, v14, 2
    load_b_row v11, v15, 3
    ori     t3, zero, 2             # two pairs of rows
@@rows:
    ldv     vai[0], 0x00(s0)
    ldv     vai[8], 0x08(s0)
    ldv     vaf[0], MTX_FRAC + 0x00(s0)
    ldv     vaf[8], MTX_FRAC + 0x08(s0)
    vmudl   vrf, v12, vaf[0h]       # column 0 of a
    vmadm   vrf, v8, vaf[0h]
    vmadn   vrf, v12, vai[0h]
    vmadh   vri, v8, vai[0h]
    vmadl   vrf, v13, vaf[1h]       # column 1
    vmadm   vrf, v9, vaf[1h]
    vmadn   vrf, v13, vai[1h]
    vmadh   vri, v9, vai[1h]
    vmadl   vrf, v14, vaf[2h]       # column 2
    vmadm   vrf, v10, vaf[2h]
    vmadn   vrf, v14, vai[2h]
    vmadh   vri, v10, vai[2h]
    vmadl   vrf, v15, vaf[3h]       # column 3
    vmadm   vrf, v11, vaf[3h]
    vmadn   vrf, v15, vai[3h]
    vmadh   vri, v11, vai[3h]
    vmadn   vrf, vzero, vzero       # the fractions, the sum unchanged
    andi    t4, t1, FLAG_SCALE
    beqz    t4, @@store
    nop
    vmudn   vrf, vrf, vconst[0w]     # times 2: fraction...
    vmadh   vri, vri, vconst[0w]     # ... and integer
    vsar    vrf, vrf, vrf[2w]        # low slice
@@store:
    sdv     vri[0], 0x00(s2)
    sdv     vri[8], 0x08(s2)
    sdv     vrf[0], MTX_FRAC + 0x00(s2)
    sdv     vrf[8], MTX_FRAC + 0x08(s2)
    addiu   s0, 0x10
    subi    t3, t3, 1
    bnez    t3, @@rows
    addiu   s2, 0x10

    # 1/w of row 3, column 3, for the caller
    vrcph   vinv[e8], vri[e15]
    vrcpl   vinv[e9], vrf[e15]
    vrcph   vinv[e8], vzero[e8]
    ssv     vinv[0], 0x3c(r0)
    cfc2    t5, vcc
    sh      t5, 0x3e(r0)

    lw      t6, TASK_DRAM
    addu    a0, s2, zero
    ori     t7, zero, MTX_OUT
@@full:
    mfc0    t0, DMA_FULL
    bnez    t0, @@full
    nop
    mtc0    t7, $0
    mtc0    t6, $1
    ori     t8, zero, 0x3f
    mtc0    t8, $3                  # DMEM to DRAM
    dma_wait
    break
    nop

.align 8
mtx_consts:
    .half 2, 0x7fff, 0, 0
    .word 0x00010000
    .space 4, 0xff
