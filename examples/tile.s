# tile.s: fetch a 16x16 tile of 16-bit pixels from a 320-pixel-wide frame in
# DRAM with one two-dimensional DMA, add a bias to every pixel, clamp it, and
# write the tile back.  The DMEM addresses (task_in, bias, tile, ...) come
# from the symbol file of dmem.s:
#
#   kovel -e 0 -S dmem.sym -o dmem.bin dmem.s
#   kovel -e 0x1000 -X dmem.sym -o tile.bin tile.s
#   dunvik -p 0x1000 tile.bin
#
# SP_RD_LEN and SP_WR_LEN take three fields: the row length less one (bits
# 11-0), the row count less one (bits 19-12) and the bytes to skip in DRAM
# after each row (bits 31-20).  Here: 32-byte rows, 16 rows, 640 - 32 = 608
# bytes skipped: 608 << 20 | 15 << 12 | 31 = 0x2600F01F.  %hi and %lo build
# such a 32-bit value in two instructions; %hi adds the carry of bit 15, so
# that the sign-extended %lo of addiu gives the value back.

        .text
start:
        lw      a0, task_in, zero       # DRAM address of the tile
        addiu   a1, zero, %lo(tile)     # its place in DMEM
        lui     a2, %hi(0x2600F01F)
        jal     dma_read
        addiu   a2, a2, %lo(0x2600F01F) # (delay slot)

        # A vector load takes its offset as a plain number of bytes, so a
        # DMEM label goes into the base register.
        addiu   t3, zero, bias
        lqv     ve30[0], 0(t3)          # one bias per lane
        lqv     ve29[0], 16(t3)         # clamp: the vector after bias
        addiu   t0, zero, tile
        addiu   t1, zero, 16            # 16 rows of two vectors
row:
        lqv     ve1[0], 0(t0)           # pixels 0-7 of the row
        lqv     ve2[0], 16(t0)          # pixels 8-15
        vadd    ve1, ve1, ve30[0]       # [0]: lane n of ve30 for lane n
        vadd    ve2, ve2, ve30[0]
        vlt     ve1, ve1, ve29[0]       # the smaller of the two
        vlt     ve2, ve2, ve29[0]
        sqv     ve1[0], 0(t0)
        sqv     ve2[0], 16(t0)
        addiu   t1, t1, -1
        bgtz    t1, row
        addiu   t0, t0, 32              # (delay slot) next row

        lw      a0, task_out, zero
        addiu   a1, zero, %lo(tile)
        lui     a2, %hi(0x2600F01F)
        jal     dma_write
        addiu   a2, a2, %lo(0x2600F01F)
        break
        nop

dma_read:
        mfc0    t2, SP_DMA_FULL
        bne     t2, zero, dma_read
        nop
        mtc0    a1, SP_MEM_ADDR
        mtc0    a0, SP_DRAM_ADDR
        j       dma_wait
        mtc0    a2, SP_RD_LEN

dma_write:
        mfc0    t2, SP_DMA_FULL
        bne     t2, zero, dma_write
        nop
        mtc0    a1, SP_MEM_ADDR
        mtc0    a0, SP_DRAM_ADDR
        mtc0    a2, SP_WR_LEN

dma_wait:
        mfc0    t2, SP_DMA_BUSY
        bne     t2, zero, dma_wait
        nop
        jr      ra
        nop
