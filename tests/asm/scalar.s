# Every scalar mnemonic, with the word GNU as gives for the same instruction
# (its syntax: offset(base) for loads and stores, jalr rd, rs, COP0 registers
# by number). Branches and jumps go to labels above and below.
# After "listing:" the disassembler's line for the word alone (targets as
# addresses, registers by their listing names).
start:
        sll t0, t1, 4               # encoding: 0x00094100  listing: sll    t0, t1, 4
        srl v0, a0, 0x1f            # encoding: 0x000417c2  listing: srl    v0, a0, 31
        sra $3, $a1, 010            # encoding: 0x00051a03  listing: sra    v1, a1, 8
        sllv s0, s1, s2             # encoding: 0x02518004  listing: sllv   s0, s1, s2
        srlv fp, s8, ra             # encoding: 0x03fef006  listing: srlv   fp, fp, ra
        srav k0,k1,gp               # encoding: 0x039bd007  listing: srav   k0, k1, gp
        jr ra                       # encoding: 0x03e00008  listing: jr     ra
        jalr t9                     # encoding: 0x0320f809  listing: jalr   t9
        jalr t9, a3                 # encoding: 0x03203809  listing: jalr   t9, a3
        nop                         # encoding: 0x00000000  listing: nop
        break                       # encoding: 0x0000000d  listing: break
        add t0, t1, t2              # encoding: 0x012a4020  listing: add    t0, t1, t2
        addu $t3 , $t4 ,$t5         # encoding: 0x018d5821  listing: addu   t3, t4, t5
        sub t6, t7, t8              # encoding: 0x01f87022  listing: sub    t6, t7, t8
        subu s3, s4, s5             # encoding: 0x02959823  listing: subu   s3, s4, s5
        and s6, s7, zero            # encoding: 0x02e0b024  listing: and    s6, s7, r0
        or at, v1, a2               # encoding: 0x00660825  listing: or     at, v1, a2
        xor r0, $1, $31             # encoding: 0x003f0026  listing: xor    r0, at, ra
        nor sp, sp, $zero           # encoding: 0x03a0e827  listing: nor    sp, sp, r0
        slt a0, a1, a2              # encoding: 0x00a6202a  listing: slt    a0, a1, a2
        sltu v0, v1, t0             # encoding: 0x0068102b  listing: sltu   v0, v1, t0
back:
        bltz t0, back               # encoding: 0x0500ffff  listing: bltz   t0, 0x000000D4
        bgez t1, ahead              # encoding: 0x0521000a  listing: bgez   t1, 0x00000104
        bltzal a0, start            # encoding: 0x0490ffe8  listing: bltzal a0, 0x00000080
        bgezal s0, ahead            # encoding: 0x06110008  listing: bgezal s0, 0x00000104
        j 0x1000                    # encoding: 0x08000400  listing: j      0x00001000
        jal 0xFFC                   # encoding: 0x0c0003ff  listing: jal    0x00000FFC
        j ahead                     # encoding: 0x08000041  listing: j      0x00000104
        jal ADDRESS_START           # encoding: 0x0c000020  listing: jal    0x00000080
        beq zero, zero, back        # encoding: 0x1000fff7  listing: beq    r0, r0, 0x000000D4
        bne t0, t1, ahead           # encoding: 0x15090002  listing: bne    t0, t1, 0x00000104
        blez a0, back               # encoding: 0x1880fff5  listing: blez   a0, 0x000000D4
        bgtz a1, ahead              # encoding: 0x1ca00000  listing: bgtz   a1, 0x00000104
ahead:
        addi t0, t1, -32768         # encoding: 0x21288000  listing: addi   t0, t1, -0x8000
        addiu t0, zero, 5           # encoding: 0x24080005  listing: addiu  t0, r0, 0x0005
        addiu t0, t1, -1            # encoding: 0x2528ffff  listing: addiu  t0, t1, -0x0001
        slti v0, a0, 0x7fff         # encoding: 0x28827fff  listing: slti   v0, a0, 0x7fff
        sltiu v0, a0, %lo(data)     # encoding: 0x2c82015c  listing: sltiu  v0, a0, 0x015c
        andi t0, t1, 0xffff         # encoding: 0x3128ffff  listing: andi   t0, t1, 0xFFFF
        ori t0, t0, %lo(ahead)      # encoding: 0x35080104  listing: ori    t0, t0, 0x0104
        xori s0, s1, 0              # encoding: 0x3a300000  listing: xori   s0, s1, 0x0000
        lui t0, %hi(data)           # encoding: 0x3c080000  listing: lui    t0, 0x0000
        lui at, 0x1234              # encoding: 0x3c011234  listing: lui    at, 0x1234
        lb t0, 0, a0                # encoding: 0x80880000  listing: lb     t0, 0x0000(a0)
        lh t1, 2, a1                # encoding: 0x84a90002  listing: lh     t1, 0x0002(a1)
        lw t0, 4, sp                # encoding: 0x8fa80004  listing: lw     t0, 0x0004(sp)
        lbu t2, 0xffff, a2          # encoding: 0x90caffff  listing: lbu    t2, -0x0001(a2)
        lhu t3, 0xFFFE, a3          # encoding: 0x94ebfffe  listing: lhu    t3, -0x0002(a3)
        sb t4, 100, t5              # encoding: 0xa1ac0064  listing: sb     t4, 0x0064(t5)
        sh t6, %lo(data), t7        # encoding: 0xa5ee015c  listing: sh     t6, 0x015c(t7)
        sw ra, 0xFFFC, sp           # encoding: 0xafbffffc  listing: sw     ra, -0x0004(sp)
        mfc0 t0, SP_STATUS          # encoding: 0x40082000  listing: mfc0   t0, SP_STATUS
        mtc0 t1, $DPC_TMEM          # encoding: 0x40897800  listing: mtc0   t1, DPC_TMEM
        mfc0 a0, $16                # encoding: 0x40048000  listing: mfc0   a0, $16
        mtc0 zero, SP_MEM_ADDR      # encoding: 0x40800000  listing: mtc0   r0, SP_MEM_ADDR
data:
