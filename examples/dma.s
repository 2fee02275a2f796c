# dma.s: fetch a block from DRAM into DMEM, add 1 to every word of it, and
# write it back.  The CPU leaves the block's DRAM address in the first word
# of DMEM before it starts the RSP.
#
#   kovel -e 0x1000 -o dma.bin dma.s        (IMEM seen at 0x1000)
#   dunvik -p 0x1000 dma.bin
#
# A DMA is started by writing SP_MEM_ADDR (the DMEM address), SP_DRAM_ADDR
# (the DRAM address) and then SP_RD_LEN (DRAM to DMEM) or SP_WR_LEN (DMEM to
# DRAM) with the length less one.  SP_DMA_FULL is set while the DMA queue has
# no free slot; SP_DMA_BUSY while a transfer runs.

        .text
start:
        lw      s0, 0, zero             # DRAM address of the block (DMEM 0x000)
        addiu   s1, zero, 0x100         # DMEM buffer at 0x100
        addiu   s2, zero, 255           # 256 bytes: length less one

        addu    a0, s0, zero
        addu    a1, s1, zero
        jal     dma_read                # DRAM -> DMEM, returns when done
        addu    a2, s2, zero            # (delay slot)

        # Add 1 to each of the 64 words of the buffer.
        addiu   t1, zero, 64
        addu    t2, s1, zero
add_one:
        lw      t3, 0, t2
        addiu   t3, t3, 1
        sw      t3, 0, t2
        addiu   t1, t1, -1
        bne     t1, zero, add_one
        addiu   t2, t2, 4               # (delay slot) next word

        addu    a0, s0, zero
        addu    a1, s1, zero
        jal     dma_write               # DMEM -> DRAM, returns when done
        addu    a2, s2, zero            # (delay slot)
        break                           # halt: the CPU sees SP_STATUS_BROKE
        nop

# a0 = DRAM address, a1 = DMEM address, a2 = length less one.
dma_read:
        mfc0    t0, SP_DMA_FULL         # wait for a free slot in the queue
        bne     t0, zero, dma_read
        nop
        mtc0    a1, SP_MEM_ADDR
        mtc0    a0, SP_DRAM_ADDR
        j       dma_wait
        mtc0    a2, SP_RD_LEN           # (delay slot) starts the transfer

dma_write:
        mfc0    t0, SP_DMA_FULL
        bne     t0, zero, dma_write
        nop
        mtc0    a1, SP_MEM_ADDR
        mtc0    a0, SP_DRAM_ADDR
        mtc0    a2, SP_WR_LEN           # starts the transfer

dma_wait:
        mfc0    t0, SP_DMA_BUSY         # busy-wait until the transfer is done
        bne     t0, zero, dma_wait
        nop
        jr      ra
        nop
