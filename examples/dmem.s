# dmem.s: the data memory of tile.s, assembled at DMEM address 0.  Its symbol
# file gives tile.s the address of every label:
#
#   kovel -e 0 -S dmem.sym -o dmem.bin dmem.s
#   kovel -e 0x1000 -X dmem.sym -o tile.bin tile.s
#
# The CPU loads dmem.bin into DMEM and fills in the task words.

# Task words, written by the CPU.
task_in:        .word 0                 # DRAM address of the tile
task_out:       .word 0                 # DRAM address for the result
task_flags:     .half 0
task_count:     .byte 16                # rows
task_version:   .byte 2

        .align 8
# Handed back to the CPU, which reads it as a float.
gamma:          .single 2.2
# A version stamp, one byte each: "TILE".
tag:
        .byte 0x54
        .byte 0x49
        .byte 0x4C
        .byte 0x45

# Vector constants: a vector load needs its address aligned to 16.
        .align 16
bias:                                   # added to every pixel, lane by lane
        .half 16
        .half 16
        .half 16
        .half 16
        .half 16
        .half 16
        .half 16
        .half 16
clamp:                                  # the largest pixel value
        .half 0x0FFF
        .half 0x0FFF
        .half 0x0FFF
        .half 0x0FFF
        .half 0x0FFF
        .half 0x0FFF
        .half 0x0FFF
        .half 0x0FFF

# Addresses the CPU may want, as words.
pointers:
        .word bias
        .word tile

# The tile itself (16 rows of 32 bytes) arrives here by DMA; it takes no
# room in the image.
        .align 16
tile:
