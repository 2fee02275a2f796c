# xform_plain.s: examples/xform.s written without its include, macros,
# pseudo-instructions, local labels and the element spellings of the other
# toolchains: the DMA helpers written out at each use, three operands on
# every vector operation, the element field in brackets, labels of their
# own.  It assembles to the same image, tests/examples/xform.bin.

# Vector registers by their job.
.equ    vzero, $v00             # every lane 0
.equ    vin, $v01               # two input vertices: x y z w, x y z w
.equ    vci, $v02               # clip coordinates, integer parts
.equ    vcf, $v03               #   and fractions
.equ    vsi, $v04               # screen coordinates, integer parts
.equ    vsf, $v05               #   and fractions
.equ    vmi0, $v08              # the matrix: integer parts of rows 0-3,
.equ    vmi1, $v09              # each row in lanes 0-3 and again in 4-7
.equ    vmi2, $v10
.equ    vmi3, $v11
.equ    vmf0, $v12              # the fractions of rows 0-3, the same way
.equ    vmf1, $v13
.equ    vmf2, $v14
.equ    vmf3, $v15
.equ    vscale, $v30            # viewport scale (unsigned fractions)
.equ    voffset, $v31           # viewport offset
.equ    vclip, $v29             # scratch of the clip test
.equ    vcc, FLAG1              # the compare flags of vch and vcl

# The DMEM layout of xform.s as numbers: the task block at 0, the viewport
# at 0x20, the matrix (64 bytes) at 0x40, the vertices (8 bytes each) at
# 0x80, their results (32 bytes each) after them.
.ifndef VTX_BATCH
VTX_BATCH = 32
.endif
VTX_OUT = 0x80 + VTX_BATCH * 8

        .text
start:
        lw      t0, 0x000(zero)         # the matrix into DMEM
        addiu   t1, zero, 0x40
        addiu   t2, zero, 64 - 1
dma_full1:   mfc0    t8, SP_DMA_FULL
        bne     t8, zero, dma_full1
        nop
        mtc0    t1, SP_MEM_ADDR
        mtc0    t0, SP_DRAM_ADDR
        mtc0    t2, SP_RD_LEN
        vxor    vzero, vzero, vzero[0]
        lqv     vscale[0], 0x20(zero)
        lqv     voffset[0], 0x20+16(zero)
        lw      s0, 0x004(zero)         # s0: next vertex in DRAM
        lw      s1, 0x00C(zero)         # s1: next result in DRAM
        lw      s2, 0x008(zero)         # s2: vertices left
        or      s4, zero, zero          # s4: pairs clipped
wait0:  mfc0    t8, SP_DMA_BUSY
        bne     t8, zero, wait0
        nop

        # Each row of the matrix twice, in lanes 0-3 and 4-7: the byte index
        # of a vector load is where its eight bytes go.
        addiu   t0, zero, 0x40
        ldv     vmi0[0], 0*8(t0)
        ldv     vmi0[8], 0*8(t0)
        ldv     vmf0[0], 32+0*8(t0)
        ldv     vmf0[8], 32+0*8(t0)
        ldv     vmi1[0], 1*8(t0)
        ldv     vmi1[8], 1*8(t0)
        ldv     vmf1[0], 32+1*8(t0)
        ldv     vmf1[8], 32+1*8(t0)
        ldv     vmi2[0], 2*8(t0)
        ldv     vmi2[8], 2*8(t0)
        ldv     vmf2[0], 32+2*8(t0)
        ldv     vmf2[8], 32+2*8(t0)
        ldv     vmi3[0], 3*8(t0)
        ldv     vmi3[8], 3*8(t0)
        ldv     vmf3[0], 32+3*8(t0)
        ldv     vmf3[8], 32+3*8(t0)

batch:
        # s3: the vertices of this batch, at most VTX_BATCH of them.
        or      s3, s2, zero
        slti    t0, s2, VTX_BATCH + 1
        bne     t0, zero, whole
        nop
        addiu   s3, zero, VTX_BATCH
whole:  sll     t3, s3, 3               # 8 bytes a vertex
        addiu   t2, t3, -1
        addiu   t1, zero, 0x80
dma_full2:   mfc0    t8, SP_DMA_FULL
        bne     t8, zero, dma_full2
        nop
        mtc0    t1, SP_MEM_ADDR
        mtc0    s0, SP_DRAM_ADDR
        mtc0    t2, SP_RD_LEN
        addu    s0, s0, t3
wait1:  mfc0    t8, SP_DMA_BUSY
        bne     t8, zero, wait1
        nop

        addiu   t0, zero, 0x80
        addiu   t1, zero, VTX_OUT
        srl     t2, s3, 1               # pairs of vertices
pair:
        ldv     vin[0], 0(t0)           # vertex 0 into lanes 0-3,
        ldv     vin[8], 8(t0)           # vertex 1 into lanes 4-7
        # v * M: [4] gives x of vertex 0 to lanes 0-3 and x of vertex 1 to
        # lanes 4-7, [5] y, [6] z, [7] w.  The accumulator sums the
        # 32-bit products: fraction times vertex, then integer times vertex.
        vmudn   vcf, vmf0, vin[4]
        vmadh   vcf, vmi0, vin[4]
        vmadn   vcf, vmf1, vin[5]
        vmadh   vcf, vmi1, vin[5]
        vmadn   vcf, vmf2, vin[6]
        vmadh   vcf, vmi2, vin[6]
        vmadn   vcf, vmf3, vin[7]
        vmadh   vci, vmi3, vin[7]       # the integer parts (clamped)
        vsaw    vcf, ACCUM_L            # the fractions, from the accumulator
        # clip * scale: fraction times scale, then integer times scale.
        vmudl   vsf, vcf, vscale[0]
        vmadm   vsi, vci, vscale[0]
        vsaw    vsf, ACCUM_L
        vadd    vsi, vsi, voffset[0]    # vsi = vsi + voffset

.ifndef NO_CLIP
        # x, y and z against w: vch sets a flag of vcc for each lane at or
        # beyond -w (bits 0-7) or +w (bits 8-15).  Lanes 3 and 7 are w.
        vch     vclip, vci, vci[7]
        cfc2    t4, vcc
        andi    t4, t4, 0x7777
        beq     t4, zero, inside
        nop
        addiu   s4, s4, 1
inside:
.endif

        sdv     vci[0], 0*4(t1)
        sdv     vcf[0], 0*4+8(t1)
        sdv     vsi[0], 0*4+16(t1)
        sdv     vsf[0], 0*4+24(t1)
        sdv     vci[8], 8*4(t1)
        sdv     vcf[8], 8*4+8(t1)
        sdv     vsi[8], 8*4+16(t1)
        sdv     vsf[8], 8*4+24(t1)

        addiu   t0, t0, 2 * 8
        addiu   t2, t2, -1
        bne     t2, zero, pair
        addi    t1, t1, 2 * 32          # (delay slot)

        # The results to DRAM; the next batch waits for them before its
        # own overwrite them.
        sll     t3, s3, 5               # 32 bytes a result
        addiu   t2, t3, -1
        addiu   t1, zero, VTX_OUT
dma_full3:   mfc0    t8, SP_DMA_FULL
        bne     t8, zero, dma_full3
        nop
        mtc0    t1, SP_MEM_ADDR
        mtc0    s1, SP_DRAM_ADDR
        mtc0    t2, SP_WR_LEN
        addu    s1, s1, t3
        subu    s2, s2, s3
        bne     s2, zero, batch
        nop

        sw      s4, 0x010(zero)
wait2:  mfc0    t8, SP_DMA_BUSY
        bne     t8, zero, wait2
        nop
        break                           # the CPU sees SP_STATUS_BROKE
        nop
