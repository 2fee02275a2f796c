# bass.plain.s: the words bass writes for bass.asm, in kovel's plain forms
# (the raw element field in brackets, macros and anonymous labels written
# out), from bass's own rules: [eN] is the raw field everywhere (on mtc2
# and the loads a byte index), lli is ori from r0, la is lui and ori,
# move is addu from r0, $ is hexadecimal.  Words kovel's plain forms
# cannot write are .word lines.
# kovel -e 0x04001000

        ori     a0, zero, 0x0100        # lli a0, FOG_BUF
        lw      a1, 0x0008, zero
        lw      s0, 0x000C, zero
        sltiu   t1, s0, 257
        bne     t1, zero, counted
        nop
        ori     s0, zero, 256
counted:
        sll     a2, s0, 2
        addi    a2, a2, -1              # subi
full_in:
        mfc0    t0, SP_DMA_FULL
        bne     t0, zero, full_in
        nop
        mtc0    a0, SP_MEM_ADDR
        mtc0    a1, SP_DRAM_ADDR
        mtc0    a2, SP_RD_LEN
        vxor    ve0, ve0, ve0[0]
        luv     ve1[0], 0(zero)
        lsv     ve2[0], 4(zero)
        vadd    ve2, ve0, ve2[8]
        vsub    ve1, ve1, ve0[0]
busy_in:
        mfc0    t0, SP_DMA_BUSY
        bne     t0, zero, busy_in
        nop
        lui     a3, table >> 16         # la a3, FogTable
        ori     a3, a3, table & 0xFFFF
        addu    t2, zero, a0            # move t2, a0
        srl     t3, s0, 3

loop:
        luv     ve3[0], 0(t2)
        vsub    ve4, ve1, ve3[0]
        vmulf   ve5, ve4, ve2[8]
        vmacf   ve5, ve0, ve0[0]
        vadd    ve5, ve5, ve3[0]
        suv     ve5[0], 0(t2)
        addi    t3, t3, -1
        bne     t3, zero, loop
        addiu   t2, t2, 8

        mfc2    t4, ve2[0]
        mtc2    t4, ve1[12]             # byte 6: field 12 of bits 10-6
        .word   0x4B26319D              # vsar v6, v6, v6[e9]: e 9, vs = vt = 6
        vrcph   ve7[0], ve2[0]          # de 0, e 8
        vrcpl   ve7[1], ve2[0]          # de 1, e 8
        ssv     ve7[2], 0x10(zero)
        cfc2    t5, FLAG1
        sh      t5, 0x12, zero

full_out:
        mfc0    t0, SP_DMA_FULL
        bne     t0, zero, full_out
        nop
        mtc0    a0, SP_MEM_ADDR
        mtc0    a1, SP_DRAM_ADDR
        mtc0    a2, SP_WR_LEN
busy_out:
        mfc0    t0, SP_DMA_BUSY
        bne     t0, zero, busy_out
        nop
        lw      t6, 0, a3
        break
        nop

        .align  8
table:
        .word   0x00FF00FF
        .half   0x7FFF, 0x4000
        .byte   1, 2, 3, 4
