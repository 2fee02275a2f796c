// gnu_as.S: a voice mixer in the style of GNU as microcode with the usual
// rsp.inc: cpp names and aliases, $vNN registers with .eN/.hN/.qN suffixes,
// e(N) operands and the comma forms of the vector loads and stores.
//
// Each pass mixes MIX_SAMPLES samples of one voice into the output buffer:
// out = clamp(out + voice * volume), the volume ramping towards its target
// by a step per eight samples.

#include "rsp.inc"

#define MIX_STATE       0x000   // volume, target, step, flags: halves
#define MIX_VOICE       0x040   // the voice's samples
#define MIX_OUT         0x380   // the output samples
#define MIX_SAMPLES     320
#define MIX_FLAG_RAMP   0x0001

#define vvol        $v10        // volume in every lane
#define vtarget     $v11
#define vstep       $v12
#define vsamp       $v01
#define vout        $v02
#define vprod       $v03
#define vzero       $v00
#define vconst      $v31        // .e0 = 1, .e1 = 0x7fff

    .text

    // Wait until the DMA engine is idle.
    .macro dma_wait
1:  mfc0 t0, COP0_DMA_BUSY
    bnez t0, 1b
    nop
    .endm

    // Start a DMA of \len + 1 bytes between DMEM \dmem and DRAM \dram.
    .macro dma_start dmem, dram, len, write=0
2:  mfc0 t0, COP0_DMA_FULL
    bnez t0, 2b
    nop
    mtc0 \dmem, COP0_DMA_SPADDR
    mtc0 \dram, COP0_DMA_RAMADDR
    .if \write
    mtc0 \len, COP0_DMA_WRITE
    .else
    mtc0 \len, COP0_DMA_READ
    .endif
    .endm

    .globl mix_voice
mix_voice:
    li s0, MIX_VOICE
    li s1, MIX_OUT
    li s2, MIX_SAMPLES / 8
    lw t1, %lo(MIX_STATE + 8)           // DRAM address of the voice
    li t2, MIX_SAMPLES * 2 - 1
    dma_start s0, t1, t2
    vxor vzero, vzero, vzero
    lqv vconst, 0, 0x30, zero           // constants after the state
    lhu t3, %lo(MIX_STATE)
    mtc2 t3, vvol.e0                    // volume into lane 0,
    lhu t3, %lo(MIX_STATE + 2)
    mtc2 t3, vvol.e1                    // target into lane 1,
    lhu t3, %lo(MIX_STATE + 4)
    mtc2 t3, vvol.e2                    // step into lane 2
    vadd vtarget, vzero, vvol.e1        // each into every lane
    vadd vstep, vzero, vvol.e2
    vadd vvol, vzero, vvol, e(0)
    lhu s3, %lo(MIX_STATE + 6)
    andi s3, MIX_FLAG_RAMP
    dma_wait

mix_loop:
    lqv vsamp, 0, s0                    // eight voice samples
    lqv vout.e0, 0, s1                  // eight output samples
    vmulf vprod, vsamp, vvol
    vmudh vout, vout, vconst.e0         // acc = out * 1
    vmadh vout, vprod, vconst.e0        // acc += voice * volume
    sqv vout, 0, s1
    beqz s3, 3f
    addiu s0, 16
    // The ramp: step towards the target, and stop there.
    vaddc vvol, vstep
    vlt vprod, vvol, vtarget
    vmrg vvol, vvol, vtarget
3:  addiu s2, -1
    bnez s2, mix_loop
    addiu s1, 16

    // Keep the volume for the next pass.
    mfc2 t3, vvol.e0
    sh t3, %lo(MIX_STATE)
    // Peak of the last eight samples into the state.
    vabs vprod, vout, vout
    vge vprod, vprod.q1
    vge vprod, vprod.h2
    vge vprod, vprod, vprod, e(4)
    mfc2 t4, vprod.e0
    sh t4, %lo(MIX_STATE + 12)
    // Reciprocal of the volume, for the caller's meters.
    vrcph vprod.e0, vvol.e0
    vrcpl vprod.e1, vvol.e0
    vrcph vprod.e0, vzero.e0
    vsar vout, COP2_ACC_MD
    ssv vprod.e0, 14, zero
    ssv vprod.e1, 16, zero
    cfc2 t5, COP2_CTRL_VCC
    sh t5, %lo(MIX_STATE + 18)

    li t1, MIX_OUT
    lw t2, %lo(MIX_STATE + 20)          // DRAM address of the output
    li t3, MIX_SAMPLES * 2 - 1
    dma_start t1, t2, t3, 1
    dma_wait
    move a0, zero
    b mix_done
    nop

    .align 3
mix_table:
    .half 0x7fff, 0x4000, 0x2000, 0x1000

mix_done:
    break
