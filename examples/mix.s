# mix.s: mix two buffers of signed 16-bit samples with two gains,
#   out[i] = a[i] * gain_a + b[i] * gain_b     (gains are s.15 fractions)
# eight samples at a time on the vector unit.
#
#   kovel -e 0x1000 -o mix.bin mix.s
#   dunvik -p 0x1000 mix.bin
#
# DMEM layout (filled by the CPU or a DMA before the RSP runs):
#   0x000  a:      256 samples
#   0x200  b:      256 samples
#   0x400  out:    256 samples
#   0x600  gain_a, gain_b: one halfword each

        .text
mix:
        addiu   s0, zero, 0x000         # a
        addiu   s1, zero, 0x200         # b
        addiu   s2, zero, 0x400         # out
        addiu   t0, zero, 32            # 32 vectors of 8 samples

        # The two gains into lanes 0 and 1 of ve31.  The index of mtc2 is
        # the field at bits 10-6, in which the RSP reads bits 10-7 as the
        # byte index: lane n (bytes 2n, 2n+1) is written [4n].
        lh      t1, 0x600, zero
        mtc2    t1, ve31[0]             # lane 0: gain_a
        lh      t2, 0x602, zero
        mtc2    t2, ve31[4]             # lane 1: gain_b

loop:
        lqv     ve1[0], 0(s0)           # eight samples of a
        lqv     ve2[0], 0(s1)           # eight samples of b
        # The bracket of a vector operation is the element field itself:
        # [8] gives every lane lane 0 of ve31, [9] lane 1.
        vmulf   ve3, ve1, ve31[8]       # acc  = a * gain_a
        vmacf   ve3, ve2, ve31[9]       # acc += b * gain_b, ve3 = clamped result
        sqv     ve3[0], 0(s2)
        addiu   s0, s0, 16              # vector offsets are bytes:
        addiu   s1, s1, 16              # one vector is 16 of them
        addiu   t0, t0, -1
        bne     t0, zero, loop
        addiu   s2, s2, 16              # (delay slot)

        break
        nop
