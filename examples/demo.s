# A small RSP routine: count t0 down from 16, storing each value.
        .text
start:
        nop
        break
        .align 8
table:  .word start
        .half 0x1234
        .byte 7
        .single 1.0
