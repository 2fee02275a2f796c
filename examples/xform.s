# xform.s: transform vertices by a 4x4 matrix and map them to the screen,
# two vertices at a time on the vector unit, in batches that DMA brings in
# and takes out again.
#
#   kovel -e 0x1000 -o xform.bin xform.s            (IMEM seen at 0x1000)
#   kovel -e 0x1000 -D VTX_BATCH=16 -D NO_CLIP=1 -o xform.bin xform.s
#   dunvik -p 0x1000 xform.bin
#
# The CPU writes the task block and the viewport into DMEM before it starts
# the RSP; the matrix and the vertices stay in DRAM:
#
#   0x000  TASK_MTX      DRAM address of the matrix (MTX_SIZE bytes)
#   0x004  TASK_VTX      DRAM address of the vertices (VTX_SIZE bytes each)
#   0x008  TASK_COUNT    number of vertices, even, at least 2
#   0x00C  TASK_OUT      DRAM address for the results (OUT_SIZE bytes each)
#   0x010  TASK_CLIPPED  written here: pairs of vertices with one outside
#                        the view volume
#   0x020  VIEWPORT      scale x y z w twice, then offset x y z w twice
#
# The matrix is s15.16 fixed point, row-major, as the CPU libraries keep it:
# the 16 integer halves, then the 16 fractions.  A vertex is x y z w, signed
# halves, w = 1.  A result is its clip coordinates v * M (integer x y z w,
# then the fractions) and its screen coordinates, clip * scale + offset
# (integers, then fractions).
#
# Options: -D VTX_BATCH=N sets the vertices of a batch (even, 2 to 64);
# -D NO_CLIP=1 leaves the clip test out.

        .include "rsp_regs.inc"

.ifndef VTX_BATCH
VTX_BATCH = 32
.endif

.equ    TASK_MTX, 0x000
.equ    TASK_VTX, 0x004
.equ    TASK_COUNT, 0x008
.equ    TASK_OUT, 0x00C
.equ    TASK_CLIPPED, 0x010
VIEWPORT = 0x020
MTX      = 0x040
VTX_IN   = 0x080
VTX_OUT  = VTX_IN + VTX_BATCH * VTX_SIZE

        .text
start:
        lw      t0, TASK_MTX            # the matrix into DMEM
        li      t1, MTX
        li      t2, MTX_SIZE - 1
        dma_start t1, t0, t2
        vxor    vzero, vzero, vzero     # meanwhile: no element means [0]
        lqv     vscale, VIEWPORT, zero
        lqv     voffset, VIEWPORT + 16, zero
        lw      s0, TASK_VTX            # s0: next vertex in DRAM
        lw      s1, TASK_OUT            # s1: next result in DRAM
        lw      s2, TASK_COUNT          # s2: vertices left
        move    s4, zero                # s4: pairs clipped
        dma_wait

        # Each row of the matrix twice, in lanes 0-3 and 4-7: the byte index
        # of a vector load is where its eight bytes go.
        la      t0, MTX
        .irp    row, 0, 1, 2, 3
        ldv     vmi\row[0], \row*8(t0)
        ldv     vmi\row[8], \row*8(t0)
        ldv     vmf\row[0], 32+\row*8(t0)
        ldv     vmf\row[8], 32+\row*8(t0)
        .endr

batch:
        # s3: the vertices of this batch, at most VTX_BATCH of them.
        move    s3, s2
        slti    t0, s2, VTX_BATCH + 1
        bnez    t0, 1f
        nop
        li      s3, VTX_BATCH
1:      sll     t3, s3, 3               # VTX_SIZE bytes a vertex
        subiu   t2, t3, 1
        li      t1, VTX_IN
        dma_start t1, s0, t2
        addu    s0, t3
        dma_wait                        # also the results of the last batch

        li      t0, VTX_IN
        li      t1, VTX_OUT
        srl     t2, s3, 1               # pairs of vertices
@@pair:
        ldv     vin[0], 0(t0)           # vertex 0 into lanes 0-3,
        ldv     vin[8], VTX_SIZE(t0)    # vertex 1 into lanes 4-7
        # v * M: [0h] gives x of vertex 0 to lanes 0-3 and x of vertex 1 to
        # lanes 4-7, [1h] y, [2h] z, [3h] w.  The accumulator sums the
        # 32-bit products: fraction times vertex, then integer times vertex.
        vmudn   vcf, vmf0, vin[0h]
        vmadh   vcf, vmi0, vin[0h]
        vmadn   vcf, vmf1, vin[1h]
        vmadh   vcf, vmi1, vin[1h]
        vmadn   vcf, vmf2, vin[2h]
        vmadh   vcf, vmi2, vin[2h]
        vmadn   vcf, vmf3, vin[3h]
        vmadh   vci, vmi3, vin[3h]      # the integer parts (clamped)
        vsar    vcf, COP2_ACC_LO        # the fractions, from the accumulator
        # clip * scale: fraction times scale, then integer times scale.
        vmudl   vsf, vcf, vscale
        vmadm   vsi, vci, vscale
        vsar    vsf, COP2_ACC_LO
        vadd    vsi, voffset            # vsi = vsi + voffset

.ifndef NO_CLIP
        # x, y and z against w: vch sets a flag of vcc for each lane at or
        # beyond -w (bits 0-7) or +w (bits 8-15).  Lanes 3 and 7 are w.
        vch     vclip, vci, vci[3h]
        cfc2    t4, vcc
        andi    t4, 0x7777
        beqz    t4, 2f
        nop
        addiu   s4, 1
2:
.endif

        # The results of the pair: OUT_SIZE bytes each, clip integers and
        # fractions, then screen integers and fractions.  sdv writes the
        # eight bytes from its byte index on: [0] is lanes 0-3, [8] lanes
        # 4-7, so vertex 0's halves and then vertex 1's.
        .irp    half, 0, 8
        sdv     vci[\half], \half*4(t1)
        sdv     vcf[\half], \half*4+8(t1)
        sdv     vsi[\half], \half*4+16(t1)
        sdv     vsf[\half], \half*4+24(t1)
        .endr

        addiu   t0, VTX_SIZE * 2
        addiu   t2, -1
        bnez    t2, @@pair
        add     t1, t1, OUT_SIZE * 2    # (delay slot)

        # The results to DRAM; the next batch waits for them before its
        # own overwrite them.
        sll     t3, s3, 5               # OUT_SIZE bytes a result
        subiu   t2, t3, 1
        li      t1, VTX_OUT
        dma_start t1, s1, t2, SP_WR_LEN
        addu    s1, t3
        subu    s2, s3
        bnez    s2, batch
        nop

        sw      s4, TASK_CLIPPED
        dma_wait
        break                           # the CPU sees SP_STATUS_BROKE
        nop
