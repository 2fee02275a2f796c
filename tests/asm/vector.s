# Every vector mnemonic once, with mixed register spellings and spacing.
        mfc2 t0, ve1[2]                   # encoding: 0x48080880
        mtc2 t0, ve1[2]                   # encoding: 0x48880880
        cfc2 t0, FLAG1                    # encoding: 0x48480800
        ctc2 t0,FLAG 1                    # encoding: 0x48c80800
        vadd ve1, ve2, ve3[0]             # encoding: 0x4a031050
        vadd ve1, ve2, ve3[5]             # encoding: 0x4aa31050
        vmulf ve1, ve2, ve3[8]            # encoding: 0x4b031040
        vsaw ve1, ACCUM_L                 # encoding: 0x4b40005d
        vsaw ve1, ACCUM_H                 # encoding: 0x4b00005d
        vrcp ve1[2], ve3[4]               # encoding: 0x4b831070
        vrcp ve1[1], ve2[3]               # encoding: 0x4b620870
        lqv ve1[0], -16(v0)               # encoding: 0xc841207f
        lqv ve1[0], 16(v0)                # encoding: 0xc8412001
        lqv ve1[0], 16(t0)                # encoding: 0xc9012001
        sqv ve1[8], -1008(v0)             # encoding: 0xe8412441
        ltv ve1[0], 0(v0)                 # encoding: 0xc8415800
        mfc2 $15, $8[ 23]                 # encoding: 0x480f45c0
        mfc2 t7 ,v31[31]                  # encoding: 0x480fffc0
        mtc2 $4, v0[ 30]                  # encoding: 0x48840780
        mtc2 a0 ,$31[31]                  # encoding: 0x4884ffc0
        cfc2 t6, FLAG12                   # encoding: 0x484e6000
        cfc2 t6 , FLAG31                  # encoding: 0x484ef800
        ctc2 fp, FLAG30                   # encoding: 0x48def000
        ctc2 fp , FLAG31                  # encoding: 0x48def800
        vmulf $25 ,$9, $14[4]             # encoding: 0x4a8e4e40
        vmulu ve4 , v10 ,$2[9]            # encoding: 0x4b225101
        vrndp v27, ve25,v28[4]            # encoding: 0x4a9ccec2
        vmulq v13 ,$16 , $27[9]           # encoding: 0x4b3b8343
        vmudl v26,$14 , $21[0]            # encoding: 0x4a157684
        vmudm ve6, v13 ,ve17[9]           # encoding: 0x4b316985
        vmudn ve22 , v4 ,ve26[4]          # encoding: 0x4a9a2586
        vmudh $2 , $2,ve24[10]            # encoding: 0x4b581087
        vmacf $19, ve0 ,v4[3]             # encoding: 0x4a6404c8
        vmacu v16 , ve9 ,v2[10]           # encoding: 0x4b424c09
        vrndn v29,v24 ,v6[8]              # encoding: 0x4b06c74a
        vmacq $19 , ve21 ,$0[13]          # encoding: 0x4ba0accb
        vmadl v8 , $3 , $21[14]           # encoding: 0x4bd51a0c
        vmadm v31 , $1 ,v3[0]             # encoding: 0x4a030fcd
        vmadn v20 , $11 , v23[5]          # encoding: 0x4ab75d0e
        vmadh v24,$6 , ve1[4]             # encoding: 0x4a81360f
        vadd ve20 , v11,v27[3]            # encoding: 0x4a7b5d10
        vsub $10 ,v5,ve21[6]              # encoding: 0x4ad52a91
        vabs v2 , $12, $20[5]             # encoding: 0x4ab46093
        vaddc $22 , v8 , $26[9]           # encoding: 0x4b3a4594
        vsubc ve26 ,ve18,ve26[13]         # encoding: 0x4bba9695
        vlt $30 ,$27 , $14[1]             # encoding: 0x4a2edfa0
        veq ve21,ve14, $4[9]              # encoding: 0x4b247561
        vne v12, ve27 , ve3[0]            # encoding: 0x4a03db22
        vge v1,v26 ,ve3[3]                # encoding: 0x4a63d063
        vcl $22, ve14,v12[3]              # encoding: 0x4a6c75a4
        vch ve8 , ve0 , $31[12]           # encoding: 0x4b9f0225
        vcr ve27, ve3, ve30[10]           # encoding: 0x4b5e1ee6
        vmrg $3, $4 ,v30[1]               # encoding: 0x4a3e20e7
        vand v10 ,$20 , v4[11]            # encoding: 0x4b64a2a8
        vnand ve16,$12, $21[13]           # encoding: 0x4bb56429
        vor v24 ,$5 ,$11[1]               # encoding: 0x4a2b2e2a
        vnor $2 ,$27 , v3[11]             # encoding: 0x4b63d8ab
        vxor ve26 , $29, v1[7]            # encoding: 0x4ae1eeac
        vnxor v14 , $27 , ve8[0]          # encoding: 0x4a08dbad
        vsaw $31, ACCUM_M                 # encoding: 0x4b2007dd
        vsaw v7,0xf                       # encoding: 0x4be001dd
        vsaw ve2 , 010                    # encoding: 0x4b00009d
        vsaw ve3, ACCUM_Hi                # encoding: 0x4b0000dd
        vsaw ve4, 5xyz                    # encoding: 0x4aa0011d
        vrcp $29[6], $7[1]                # encoding: 0x4b273770
        vrcpl ve6[7], ve0[2]              # encoding: 0x4b4039b1
        vrcph ve5[6], ve6[2]              # encoding: 0x4b463172
        vmov $1[7], ve7[4]                # encoding: 0x4b873873
        vrsq $2[1],$15[1]                 # encoding: 0x4b2f08b4
        vrsql ve20[1],  ve11[3]           # encoding: 0x4b6b0d35
        vrsqh $29[4], v25[5]              # encoding: 0x4bb92776
        lbv v26[2], 1(t8)                 # encoding: 0xcb1a0101
        lbv $26[15],-63($24)              # encoding: 0xcb1a07c1
        lbv ve26[0], 63(t8                # encoding: 0xcb1a003f
        lsv ve26[15], 0x26(t1)            # encoding: 0xc93a0f93
        lsv ve26[15],-126($9)             # encoding: 0xc93a0fc1
        lsv ve26[0], 126(t1               # encoding: 0xc93a083f
        llv ve31[15], 48(gp)              # encoding: 0xcb9f178c
        llv v31[15],-252($28)             # encoding: 0xcb9f17c1
        llv ve31[0], 252(gp               # encoding: 0xcb9f103f
        ldv $9[10], 0x168(t6)             # encoding: 0xc9c91d2d
        ldv $9[15],-504($14)              # encoding: 0xc9c91fc1
        ldv v9[0], 504(t6                 # encoding: 0xc9c9183f
        lqv v17[6], -0x3d0(s3)            # encoding: 0xca712343
        lqv v17[15],-1008($19)            # encoding: 0xca7127c1
        lqv ve17[0], 1008(s3              # encoding: 0xca71203f
        lrv ve11[11], -0x160(t7)          # encoding: 0xc9eb2dea
        lrv v11[15],-1008($15)            # encoding: 0xc9eb2fc1
        lrv $11[0], 1008(t7               # encoding: 0xc9eb283f
        lpv v30[6], 88(sp)                # encoding: 0xcbbe330b
        lpv $30[15],-504($29)             # encoding: 0xcbbe37c1
        lpv ve30[0], 504(sp               # encoding: 0xcbbe303f
        luv ve25[1], 424(sp)              # encoding: 0xcbb938b5
        luv $25[15],-504($29)             # encoding: 0xcbb93fc1
        luv $25[0], 504(sp                # encoding: 0xcbb9383f
        lhv v4[6], -528(s0)               # encoding: 0xca04435f
        lhv ve4[15],-1008($16)            # encoding: 0xca0447c1
        lhv ve4[0], 1008(s0               # encoding: 0xca04403f
        lfv v2[8], 752(t2)                # encoding: 0xc9424c2f
        lfv ve2[15],-1008($10)            # encoding: 0xc9424fc1
        lfv v2[0], 1008(t2                # encoding: 0xc942483f
        lwv v5[2], -0x340(a3)             # encoding: 0xc8e5514c
        lwv ve5[15],-1008($7)             # encoding: 0xc8e557c1
        lwv v5[0], 1008(a3                # encoding: 0xc8e5503f
        ltv v28[10], -0x3c0(zero)         # encoding: 0xc81c5d44
        ltv v28[15],-1008($0)             # encoding: 0xc81c5fc1
        ltv v28[0], 1008(zero             # encoding: 0xc81c583f
        sbv v31[2], 0x13(t5)              # encoding: 0xe9bf0113
        sbv ve31[15],-63($13)             # encoding: 0xe9bf07c1
        sbv $31[0], 63(t5                 # encoding: 0xe9bf003f
        ssv ve20[3], -0x6c(s1)            # encoding: 0xea3409ca
        ssv v20[15],-126($17)             # encoding: 0xea340fc1
        ssv $20[0], 126(s1                # encoding: 0xea34083f
        slv v16[3], 0x5c(s7)              # encoding: 0xeaf01197
        slv v16[15],-252($23)             # encoding: 0xeaf017c1
        slv $16[0], 252(s7                # encoding: 0xeaf0103f
        sdv $16[3], 184(s5)               # encoding: 0xeab01997
        sdv v16[15],-504($21)             # encoding: 0xeab01fc1
        sdv $16[0], 504(s5                # encoding: 0xeab0183f
        sqv $22[1], 368(s2)               # encoding: 0xea562097
        sqv $22[15],-1008($18)            # encoding: 0xea5627c1
        sqv $22[0], 1008(s2               # encoding: 0xea56203f
        srv ve9[5], 0x320(s7)             # encoding: 0xeae92ab2
        srv ve9[15],-1008($23)            # encoding: 0xeae92fc1
        srv $9[0], 1008(s7                # encoding: 0xeae9283f
        spv $9[10], 0x40(k0)              # encoding: 0xeb493508
        spv ve9[15],-504($26)             # encoding: 0xeb4937c1
        spv v9[0], 504(k0                 # encoding: 0xeb49303f
        suv ve30[9], 216(t3)              # encoding: 0xe97e3c9b
        suv $30[15],-504($11)             # encoding: 0xe97e3fc1
        suv ve30[0], 504(t3               # encoding: 0xe97e383f
        shv v25[11], -0x1d0(a2)           # encoding: 0xe8d945e3
        shv ve25[15],-1008($6)            # encoding: 0xe8d947c1
        shv ve25[0], 1008(a2              # encoding: 0xe8d9403f
        sfv v2[15], -0x200(s1)            # encoding: 0xea224fe0
        sfv v2[15],-1008($17)             # encoding: 0xea224fc1
        sfv v2[0], 1008(s1                # encoding: 0xea22483f
        swv ve4[11], 720(ra)              # encoding: 0xebe455ad
        swv v4[15],-1008($31)             # encoding: 0xebe457c1
        swv $4[0], 1008(ra                # encoding: 0xebe4503f
        stv $6[3], -640(a3)               # encoding: 0xe8e659d8
        stv v6[15],-1008($7)              # encoding: 0xe8e65fc1
        stv $6[0], 1008(a3                # encoding: 0xe8e6583f
