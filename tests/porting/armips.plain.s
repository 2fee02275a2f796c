# armips.plain.s: the words armips writes for armips.asm, in kovel's plain
# forms (the raw element field in brackets, three operands, DMA loops and
# macros written out), from armips' own rules: li of 0..0xFFFF is ori from
# r0, move is addu, [N] on a computational operation is lane N (element
# 8 + N) and on mtc2 a byte index, the single-lane destination is 8 + N.
# Words kovel's plain forms cannot write are .word lines.
# kovel -e 0x04001000

        ori     s0, zero, 0x0100        # li s0, MTX_A
        ori     s1, zero, 0x0140
        ori     s2, zero, 0x0180
        vxor    ve0, ve0, ve0[0]
        lw      t1, 0x0000, zero
        ori     t2, zero, 0x7fff
        mtc2    t2, ve1[4]              # byte 2: field 4 of bits 10-6
        ori     t2, zero, 2
        mtc2    t2, ve1[0]
        ldv     ve8[0], 0x00(s1)
        ldv     ve8[8], 0x00(s1)
        ldv     ve12[0], 0x20(s1)
        ldv     ve12[8], 0x20(s1)
        ldv     ve9[0], 0x08(s1)
        ldv     ve9[8], 0x08(s1)
        ldv     ve13[0], 0x28(s1)
        ldv     ve13[8], 0x28(s1)
        ldv     ve10[0], 0x10(s1)
        ldv     ve10[8], 0x10(s1)
        ldv     ve14[0], 0x30(s1)
        ldv     ve14[8], 0x30(s1)
        ldv     ve11[0], 0x18(s1)
        ldv     ve11[8], 0x18(s1)
        ldv     ve15[0], 0x38(s1)
        ldv     ve15[8], 0x38(s1)
        ori     t3, zero, 2
rows:
        ldv     ve16[0], 0x00(s0)
        ldv     ve16[8], 0x08(s0)
        ldv     ve17[0], 0x20(s0)
        ldv     ve17[8], 0x28(s0)
        vmudl   ve19, ve12, ve17[4]     # [0h]
        vmadm   ve19, ve8, ve17[4]
        vmadn   ve19, ve12, ve16[4]
        vmadh   ve18, ve8, ve16[4]
        vmadl   ve19, ve13, ve17[5]
        vmadm   ve19, ve9, ve17[5]
        vmadn   ve19, ve13, ve16[5]
        vmadh   ve18, ve9, ve16[5]
        vmadl   ve19, ve14, ve17[6]
        vmadm   ve19, ve10, ve17[6]
        vmadn   ve19, ve14, ve16[6]
        vmadh   ve18, ve10, ve16[6]
        vmadl   ve19, ve15, ve17[7]
        vmadm   ve19, ve11, ve17[7]
        vmadn   ve19, ve15, ve16[7]
        vmadh   ve18, ve11, ve16[7]
        vmadn   ve19, ve0, ve0[0]
        andi    t4, t1, 1
        beq     t4, zero, store
        nop
        vmudn   ve19, ve19, ve1[8]      # [0]: lane 0
        vmadh   ve18, ve18, ve1[8]
        .word   0x4B539CDD              # vsar v19, v19, v19[2]: e 10, vs = vt = 19
store:
        sdv     ve18[0], 0x00(s2)
        sdv     ve18[8], 0x08(s2)
        sdv     ve19[0], 0x20(s2)
        sdv     ve19[8], 0x28(s2)
        addiu   s0, s0, 0x10
        addi    t3, t3, -1              # subi
        bne     t3, zero, rows
        addiu   s2, s2, 0x10

        .word   0x4BF24532              # vrcph v20[0], v18[7]: de 8, e 15
        .word   0x4BF34D31              # vrcpl v20[1], v19[7]: de 9, e 15
        .word   0x4B004532              # vrcph v20[0], v0[0]: de 8, e 8
        ssv     ve20[0], 0x3c(zero)
        cfc2    t5, FLAG1
        sh      t5, 0x3e, zero

        lw      t6, 0x0004, zero
        addu    a0, s2, zero            # move
        ori     t7, zero, 0x0180
full:
        mfc0    t0, SP_DMA_FULL
        bne     t0, zero, full
        nop
        mtc0    t7, SP_MEM_ADDR
        mtc0    t6, SP_DRAM_ADDR
        ori     t8, zero, 0x3f
        mtc0    t8, SP_WR_LEN
busy:
        mfc0    t0, SP_DMA_BUSY
        bne     t0, zero, busy
        nop
        break
        nop

        .align  8
        .half   2, 0x7fff, 0, 0
        .word   0x00010000
        .byte   0xff, 0xff, 0xff, 0xff
