# Every scalar mnemonic, with the word GNU as gives for the same instruction
# (its syntax: offset(base) for loads and stores, jalr rd, rs, COP0 registers
# by number). Branches and jumps go to labels above and below.
start:
        sll t0, t1, 4               # encoding: 0x00094100
        srl v0, a0, 0x1f            # encoding: 0x000417c2
        sra $3, $a1, 010            # encoding: 0x00051a03
        sllv s0, s1, s2             # encoding: 0x02518004
        srlv fp, s8, ra             # encoding: 0x03fef006
        srav k0,k1,gp               # encoding: 0x039bd007
        jr ra                       # encoding: 0x03e00008
        jalr t9                     # encoding: 0x0320f809
        jalr t9, a3                 # encoding: 0x03203809
        nop                         # encoding: 0x00000000
        break                       # encoding: 0x0000000d
        add t0, t1, t2              # encoding: 0x012a4020
        addu $t3 , $t4 ,$t5         # encoding: 0x018d5821
        sub t6, t7, t8              # encoding: 0x01f87022
        subu s3, s4, s5             # encoding: 0x02959823
        and s6, s7, zero            # encoding: 0x02e0b024
        or at, v1, a2               # encoding: 0x00660825
        xor r0, $1, $31             # encoding: 0x003f0026
        nor sp, sp, $zero           # encoding: 0x03a0e827
        slt a0, a1, a2              # encoding: 0x00a6202a
        sltu v0, v1, t0             # encoding: 0x0068102b
back:
        bltz t0, back               # encoding: 0x0500ffff
        bgez t1, ahead              # encoding: 0x0521000a
        bltzal a0, start            # encoding: 0x0490ffe8
        bgezal s0, ahead            # encoding: 0x06110008
        j 0x1000                    # encoding: 0x08000400
        jal 0xFFC                   # encoding: 0x0c0003ff
        j ahead                     # encoding: 0x08000041
        jal ADDRESS_START           # encoding: 0x0c000020
        beq zero, zero, back        # encoding: 0x1000fff7
        bne t0, t1, ahead           # encoding: 0x15090002
        blez a0, back               # encoding: 0x1880fff5
        bgtz a1, ahead              # encoding: 0x1ca00000
ahead:
        addi t0, t1, -32768         # encoding: 0x21288000
        addiu t0, zero, 5           # encoding: 0x24080005
        addiu t0, t1, -1            # encoding: 0x2528ffff
        slti v0, a0, 0x7fff         # encoding: 0x28827fff
        sltiu v0, a0, %lo(data)     # encoding: 0x2c82015c
        andi t0, t1, 0xffff         # encoding: 0x3128ffff
        ori t0, t0, %lo(ahead)      # encoding: 0x35080104
        xori s0, s1, 0              # encoding: 0x3a300000
        lui t0, %hi(data)           # encoding: 0x3c080000
        lui at, 0x1234              # encoding: 0x3c011234
        lb t0, 0, a0                # encoding: 0x80880000
        lh t1, 2, a1                # encoding: 0x84a90002
        lw t0, 4, sp                # encoding: 0x8fa80004
        lbu t2, 0xffff, a2          # encoding: 0x90caffff
        lhu t3, 0xFFFE, a3          # encoding: 0x94ebfffe
        sb t4, 100, t5              # encoding: 0xa1ac0064
        sh t6, %lo(data), t7        # encoding: 0xa5ee015c
        sw ra, 0xFFFC, sp           # encoding: 0xafbffffc
        mfc0 t0, SP_STATUS          # encoding: 0x40082000
        mtc0 t1, $DPC_TMEM          # encoding: 0x40897800
        mfc0 a0, $16                # encoding: 0x40048000
        mtc0 zero, SP_MEM_ADDR      # encoding: 0x40800000
data:
