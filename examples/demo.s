# A small RSP routine: scale 8 vectors of DMEM by a constant and call a helper.
        .text
start:
        lui     t0, %hi(table)
        ori     t0, t0, %lo(table)
        addiu   t1, zero, 8             # eight vectors
        lqv     ve1[0], 0(t0)           # the scale factors
loop:   lqv     ve2[0], 16(t0)
        vmudh   ve3, ve2, ve1[0]
        sqv     ve3[0], 16(t0)
        addiu   t0, t0, 16
        addiu   t1, t1, -1
        bne     t1, zero, loop
        nop
        jal     helper
        nop
        break

helper:
        mfc0    t2, SP_STATUS
        vsaw    ve4, ACCUM_H
        vrcp    ve5[1], ve2[3]
        jr      ra
        nop

        .data
table:  .half 0x4000
        .word table
        .single 1.5
        .byte 1
