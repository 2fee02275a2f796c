# Every vector mnemonic once, with mixed register spellings and spacing.
# After "listing:" the disassembler's line for the word.
        mfc2 t0, ve1[2]                   # encoding: 0x48080880  listing: mfc2   t0, ve1[2]
        mtc2 t0, ve1[2]                   # encoding: 0x48880880  listing: mtc2   t0, ve1[2]
        cfc2 t0, FLAG1                    # encoding: 0x48480800  listing: cfc2   t0, FLAG1
        ctc2 t0,FLAG 1                    # encoding: 0x48c80800  listing: ctc2   t0, FLAG1
        vadd ve1, ve2, ve3[0]             # encoding: 0x4a031050  listing: vadd   ve1, ve2, ve3[0]
        vadd ve1, ve2, ve3[5]             # encoding: 0x4aa31050  listing: vadd   ve1, ve2, ve3[5]
        vmulf ve1, ve2, ve3[8]            # encoding: 0x4b031040  listing: vmulf  ve1, ve2, ve3[8]
        vsaw ve1, ACCUM_L                 # encoding: 0x4b40005d  listing: vsaw   ve1, ACCUM_L
        vsaw ve1, ACCUM_H                 # encoding: 0x4b00005d  listing: vsaw   ve1, ACCUM_H
        vrcp ve1[2], ve3[4]               # encoding: 0x4b831070  listing: vrcp   ve1[2], ve3[4]
        vrcp ve1[1], ve2[3]               # encoding: 0x4b620870  listing: vrcp   ve1[1], ve2[3]
        lqv ve1[0], -16(v0)               # encoding: 0xc841207f  listing: lqv    ve1[0], -0x0010(v0)
        lqv ve1[0], 16(v0)                # encoding: 0xc8412001  listing: lqv    ve1[0], 0x0010(v0)
        lqv ve1[0], 16(t0)                # encoding: 0xc9012001  listing: lqv    ve1[0], 0x0010(t0)
        sqv ve1[8], -1008(v0)             # encoding: 0xe8412441  listing: sqv    ve1[8], -0x03f0(v0)
        ltv ve1[0], 0(v0)                 # encoding: 0xc8415800  listing: ltv    ve1[0], 0x0000(v0)
        mfc2 $15, $8[ 23]                 # encoding: 0x480f45c0  listing: mfc2   t7, ve8[23]
        mfc2 t7 ,v31[31]                  # encoding: 0x480fffc0  listing: mfc2   t7, ve31[31]
        mtc2 $4, v0[ 30]                  # encoding: 0x48840780  listing: mtc2   a0, ve0[30]
        mtc2 a0 ,$31[31]                  # encoding: 0x4884ffc0  listing: mtc2   a0, ve31[31]
        cfc2 t6, FLAG12                   # encoding: 0x484e6000  listing: cfc2   t6, FLAG12
        cfc2 t6 , FLAG31                  # encoding: 0x484ef800  listing: cfc2   t6, FLAG31
        ctc2 fp, FLAG30                   # encoding: 0x48def000  listing: ctc2   fp, FLAG30
        ctc2 fp , FLAG31                  # encoding: 0x48def800  listing: ctc2   fp, FLAG31
        vmulf $25 ,$9, $14[4]             # encoding: 0x4a8e4e40  listing: vmulf  ve25, ve9, ve14[4]
        vmulu ve4 , v10 ,$2[9]            # encoding: 0x4b225101  listing: vmulu  ve4, ve10, ve2[9]
        vrndp v27, ve25,v28[4]            # encoding: 0x4a9ccec2  listing: vrndp  ve27, ve25, ve28[4]
        vmulq v13 ,$16 , $27[9]           # encoding: 0x4b3b8343  listing: vmulq  ve13, ve16, ve27[9]
        vmudl v26,$14 , $21[0]            # encoding: 0x4a157684  listing: vmudl  ve26, ve14, ve21[0]
        vmudm ve6, v13 ,ve17[9]           # encoding: 0x4b316985  listing: vmudm  ve6, ve13, ve17[9]
        vmudn ve22 , v4 ,ve26[4]          # encoding: 0x4a9a2586  listing: vmudn  ve22, ve4, ve26[4]
        vmudh $2 , $2,ve24[10]            # encoding: 0x4b581087  listing: vmudh  ve2, ve2, ve24[10]
        vmacf $19, ve0 ,v4[3]             # encoding: 0x4a6404c8  listing: vmacf  ve19, ve0, ve4[3]
        vmacu v16 , ve9 ,v2[10]           # encoding: 0x4b424c09  listing: vmacu  ve16, ve9, ve2[10]
        vrndn v29,v24 ,v6[8]              # encoding: 0x4b06c74a  listing: vrndn  ve29, ve24, ve6[8]
        vmacq $19 , ve21 ,$0[13]          # encoding: 0x4ba0accb  listing: vmacq  ve19, ve21, ve0[13]
        vmadl v8 , $3 , $21[14]           # encoding: 0x4bd51a0c  listing: vmadl  ve8, ve3, ve21[14]
        vmadm v31 , $1 ,v3[0]             # encoding: 0x4a030fcd  listing: vmadm  ve31, ve1, ve3[0]
        vmadn v20 , $11 , v23[5]          # encoding: 0x4ab75d0e  listing: vmadn  ve20, ve11, ve23[5]
        vmadh v24,$6 , ve1[4]             # encoding: 0x4a81360f  listing: vmadh  ve24, ve6, ve1[4]
        vadd ve20 , v11,v27[3]            # encoding: 0x4a7b5d10  listing: vadd   ve20, ve11, ve27[3]
        vsub $10 ,v5,ve21[6]              # encoding: 0x4ad52a91  listing: vsub   ve10, ve5, ve21[6]
        vabs v2 , $12, $20[5]             # encoding: 0x4ab46093  listing: vabs   ve2, ve12, ve20[5]
        vaddc $22 , v8 , $26[9]           # encoding: 0x4b3a4594  listing: vaddc  ve22, ve8, ve26[9]
        vsubc ve26 ,ve18,ve26[13]         # encoding: 0x4bba9695  listing: vsubc  ve26, ve18, ve26[13]
        vlt $30 ,$27 , $14[1]             # encoding: 0x4a2edfa0  listing: vlt    ve30, ve27, ve14[1]
        veq ve21,ve14, $4[9]              # encoding: 0x4b247561  listing: veq    ve21, ve14, ve4[9]
        vne v12, ve27 , ve3[0]            # encoding: 0x4a03db22  listing: vne    ve12, ve27, ve3[0]
        vge v1,v26 ,ve3[3]                # encoding: 0x4a63d063  listing: vge    ve1, ve26, ve3[3]
        vcl $22, ve14,v12[3]              # encoding: 0x4a6c75a4  listing: vcl    ve22, ve14, ve12[3]
        vch ve8 , ve0 , $31[12]           # encoding: 0x4b9f0225  listing: vch    ve8, ve0, ve31[12]
        vcr ve27, ve3, ve30[10]           # encoding: 0x4b5e1ee6  listing: vcr    ve27, ve3, ve30[10]
        vmrg $3, $4 ,v30[1]               # encoding: 0x4a3e20e7  listing: vmrg   ve3, ve4, ve30[1]
        vand v10 ,$20 , v4[11]            # encoding: 0x4b64a2a8  listing: vand   ve10, ve20, ve4[11]
        vnand ve16,$12, $21[13]           # encoding: 0x4bb56429  listing: vnand  ve16, ve12, ve21[13]
        vor v24 ,$5 ,$11[1]               # encoding: 0x4a2b2e2a  listing: vor    ve24, ve5, ve11[1]
        vnor $2 ,$27 , v3[11]             # encoding: 0x4b63d8ab  listing: vnor   ve2, ve27, ve3[11]
        vxor ve26 , $29, v1[7]            # encoding: 0x4ae1eeac  listing: vxor   ve26, ve29, ve1[7]
        vnxor v14 , $27 , ve8[0]          # encoding: 0x4a08dbad  listing: vnxor  ve14, ve27, ve8[0]
        vsaw $31, ACCUM_M                 # encoding: 0x4b2007dd  listing: vsaw   ve31, ACCUM_M
        vsaw v7,0xf                       # encoding: 0x4be001dd  listing: vsaw   ve7, 15
        vsaw ve2 , 010                    # encoding: 0x4b00009d  listing: vsaw   ve2, ACCUM_H
        vsaw ve3, ACCUM_Hi                # encoding: 0x4b0000dd  warns: Ignored text `i' after `vsaw ve3, ACCUM_H'  listing: vsaw   ve3, ACCUM_H
        vsaw ve4, 5xyz                    # encoding: 0x4aa0011d  warns: Ignored text `xyz' after `vsaw ve4, 5'  listing: vsaw   ve4, 5
        vrcp $29[6], $7[1]                # encoding: 0x4b273770  listing: vrcp   ve29[6], ve7[1]
        vrcpl ve6[7], ve0[2]              # encoding: 0x4b4039b1  listing: vrcpl  ve6[7], ve0[2]
        vrcph ve5[6], ve6[2]              # encoding: 0x4b463172  listing: vrcph  ve5[6], ve6[2]
        vmov $1[7], ve7[4]                # encoding: 0x4b873873  listing: vmov   ve1[7], ve7[4]
        vrsq $2[1],$15[1]                 # encoding: 0x4b2f08b4  listing: vrsq   ve2[1], ve15[1]
        vrsql ve20[1],  ve11[3]           # encoding: 0x4b6b0d35  listing: vrsql  ve20[1], ve11[3]
        vrsqh $29[4], v25[5]              # encoding: 0x4bb92776  listing: vrsqh  ve29[4], ve25[5]
        lbv v26[2], 1(t8)                 # encoding: 0xcb1a0101  listing: lbv    ve26[2], 0x0001(t8)
        lbv $26[15],-63($24)              # encoding: 0xcb1a07c1  listing: lbv    ve26[15], -0x003f(t8)
        lbv ve26[0], 63(t8                # encoding: 0xcb1a003f  warns: Missing `)' after `lbv ve26[0], 63(t8'  listing: lbv    ve26[0], 0x003f(t8)
        lsv ve26[15], 0x26(t1)            # encoding: 0xc93a0f93  listing: lsv    ve26[15], 0x0026(t1)
        lsv ve26[15],-126($9)             # encoding: 0xc93a0fc1  listing: lsv    ve26[15], -0x007e(t1)
        lsv ve26[0], 126(t1               # encoding: 0xc93a083f  warns: Missing `)' after `lsv ve26[0], 126(t1'  listing: lsv    ve26[0], 0x007e(t1)
        llv ve31[15], 48(gp)              # encoding: 0xcb9f178c  listing: llv    ve31[15], 0x0030(gp)
        llv v31[15],-252($28)             # encoding: 0xcb9f17c1  listing: llv    ve31[15], -0x00fc(gp)
        llv ve31[0], 252(gp               # encoding: 0xcb9f103f  warns: Missing `)' after `llv ve31[0], 252(gp'  listing: llv    ve31[0], 0x00fc(gp)
        ldv $9[10], 0x168(t6)             # encoding: 0xc9c91d2d  listing: ldv    ve9[10], 0x0168(t6)
        ldv $9[15],-504($14)              # encoding: 0xc9c91fc1  listing: ldv    ve9[15], -0x01f8(t6)
        ldv v9[0], 504(t6                 # encoding: 0xc9c9183f  warns: Missing `)' after `ldv v9[0], 504(t6'  listing: ldv    ve9[0], 0x01f8(t6)
        lqv v17[6], -0x3d0(s3)            # encoding: 0xca712343  listing: lqv    ve17[6], -0x03d0(s3)
        lqv v17[15],-1008($19)            # encoding: 0xca7127c1  listing: lqv    ve17[15], -0x03f0(s3)
        lqv ve17[0], 1008(s3              # encoding: 0xca71203f  warns: Missing `)' after `lqv ve17[0], 1008(s3'  listing: lqv    ve17[0], 0x03f0(s3)
        lrv ve11[11], -0x160(t7)          # encoding: 0xc9eb2dea  listing: lrv    ve11[11], -0x0160(t7)
        lrv v11[15],-1008($15)            # encoding: 0xc9eb2fc1  listing: lrv    ve11[15], -0x03f0(t7)
        lrv $11[0], 1008(t7               # encoding: 0xc9eb283f  warns: Missing `)' after `lrv $11[0], 1008(t7'  listing: lrv    ve11[0], 0x03f0(t7)
        lpv v30[6], 88(sp)                # encoding: 0xcbbe330b  listing: lpv    ve30[6], 0x0058(sp)
        lpv $30[15],-504($29)             # encoding: 0xcbbe37c1  listing: lpv    ve30[15], -0x01f8(sp)
        lpv ve30[0], 504(sp               # encoding: 0xcbbe303f  warns: Missing `)' after `lpv ve30[0], 504(sp'  listing: lpv    ve30[0], 0x01f8(sp)
        luv ve25[1], 424(sp)              # encoding: 0xcbb938b5  listing: luv    ve25[1], 0x01a8(sp)
        luv $25[15],-504($29)             # encoding: 0xcbb93fc1  listing: luv    ve25[15], -0x01f8(sp)
        luv $25[0], 504(sp                # encoding: 0xcbb9383f  warns: Missing `)' after `luv $25[0], 504(sp'  listing: luv    ve25[0], 0x01f8(sp)
        lhv v4[6], -528(s0)               # encoding: 0xca04435f  listing: lhv    ve4[6], -0x0210(s0)
        lhv ve4[15],-1008($16)            # encoding: 0xca0447c1  listing: lhv    ve4[15], -0x03f0(s0)
        lhv ve4[0], 1008(s0               # encoding: 0xca04403f  warns: Missing `)' after `lhv ve4[0], 1008(s0'  listing: lhv    ve4[0], 0x03f0(s0)
        lfv v2[8], 752(t2)                # encoding: 0xc9424c2f  listing: lfv    ve2[8], 0x02f0(t2)
        lfv ve2[15],-1008($10)            # encoding: 0xc9424fc1  listing: lfv    ve2[15], -0x03f0(t2)
        lfv v2[0], 1008(t2                # encoding: 0xc942483f  warns: Missing `)' after `lfv v2[0], 1008(t2'  listing: lfv    ve2[0], 0x03f0(t2)
        lwv v5[2], -0x340(a3)             # encoding: 0xc8e5514c  listing: lwv    ve5[2], -0x0340(a3)
        lwv ve5[15],-1008($7)             # encoding: 0xc8e557c1  listing: lwv    ve5[15], -0x03f0(a3)
        lwv v5[0], 1008(a3                # encoding: 0xc8e5503f  warns: Missing `)' after `lwv v5[0], 1008(a3'  listing: lwv    ve5[0], 0x03f0(a3)
        ltv v28[10], -0x3c0(zero)         # encoding: 0xc81c5d44  listing: ltv    ve28[10], -0x03c0(r0)
        ltv v28[15],-1008($0)             # encoding: 0xc81c5fc1  listing: ltv    ve28[15], -0x03f0(r0)
        ltv v28[0], 1008(zero             # encoding: 0xc81c583f  warns: Missing `)' after `ltv v28[0], 1008(zero'  listing: ltv    ve28[0], 0x03f0(r0)
        sbv v31[2], 0x13(t5)              # encoding: 0xe9bf0113  listing: sbv    ve31[2], 0x0013(t5)
        sbv ve31[15],-63($13)             # encoding: 0xe9bf07c1  listing: sbv    ve31[15], -0x003f(t5)
        sbv $31[0], 63(t5                 # encoding: 0xe9bf003f  warns: Missing `)' after `sbv $31[0], 63(t5'  listing: sbv    ve31[0], 0x003f(t5)
        ssv ve20[3], -0x6c(s1)            # encoding: 0xea3409ca  listing: ssv    ve20[3], -0x006c(s1)
        ssv v20[15],-126($17)             # encoding: 0xea340fc1  listing: ssv    ve20[15], -0x007e(s1)
        ssv $20[0], 126(s1                # encoding: 0xea34083f  warns: Missing `)' after `ssv $20[0], 126(s1'  listing: ssv    ve20[0], 0x007e(s1)
        slv v16[3], 0x5c(s7)              # encoding: 0xeaf01197  listing: slv    ve16[3], 0x005c(s7)
        slv v16[15],-252($23)             # encoding: 0xeaf017c1  listing: slv    ve16[15], -0x00fc(s7)
        slv $16[0], 252(s7                # encoding: 0xeaf0103f  warns: Missing `)' after `slv $16[0], 252(s7'  listing: slv    ve16[0], 0x00fc(s7)
        sdv $16[3], 184(s5)               # encoding: 0xeab01997  listing: sdv    ve16[3], 0x00b8(s5)
        sdv v16[15],-504($21)             # encoding: 0xeab01fc1  listing: sdv    ve16[15], -0x01f8(s5)
        sdv $16[0], 504(s5                # encoding: 0xeab0183f  warns: Missing `)' after `sdv $16[0], 504(s5'  listing: sdv    ve16[0], 0x01f8(s5)
        sqv $22[1], 368(s2)               # encoding: 0xea562097  listing: sqv    ve22[1], 0x0170(s2)
        sqv $22[15],-1008($18)            # encoding: 0xea5627c1  listing: sqv    ve22[15], -0x03f0(s2)
        sqv $22[0], 1008(s2               # encoding: 0xea56203f  warns: Missing `)' after `sqv $22[0], 1008(s2'  listing: sqv    ve22[0], 0x03f0(s2)
        srv ve9[5], 0x320(s7)             # encoding: 0xeae92ab2  listing: srv    ve9[5], 0x0320(s7)
        srv ve9[15],-1008($23)            # encoding: 0xeae92fc1  listing: srv    ve9[15], -0x03f0(s7)
        srv $9[0], 1008(s7                # encoding: 0xeae9283f  warns: Missing `)' after `srv $9[0], 1008(s7'  listing: srv    ve9[0], 0x03f0(s7)
        spv $9[10], 0x40(k0)              # encoding: 0xeb493508  listing: spv    ve9[10], 0x0040(k0)
        spv ve9[15],-504($26)             # encoding: 0xeb4937c1  listing: spv    ve9[15], -0x01f8(k0)
        spv v9[0], 504(k0                 # encoding: 0xeb49303f  warns: Missing `)' after `spv v9[0], 504(k0'  listing: spv    ve9[0], 0x01f8(k0)
        suv ve30[9], 216(t3)              # encoding: 0xe97e3c9b  listing: suv    ve30[9], 0x00d8(t3)
        suv $30[15],-504($11)             # encoding: 0xe97e3fc1  listing: suv    ve30[15], -0x01f8(t3)
        suv ve30[0], 504(t3               # encoding: 0xe97e383f  warns: Missing `)' after `suv ve30[0], 504(t3'  listing: suv    ve30[0], 0x01f8(t3)
        shv v25[11], -0x1d0(a2)           # encoding: 0xe8d945e3  listing: shv    ve25[11], -0x01d0(a2)
        shv ve25[15],-1008($6)            # encoding: 0xe8d947c1  listing: shv    ve25[15], -0x03f0(a2)
        shv ve25[0], 1008(a2              # encoding: 0xe8d9403f  warns: Missing `)' after `shv ve25[0], 1008(a2'  listing: shv    ve25[0], 0x03f0(a2)
        sfv v2[15], -0x200(s1)            # encoding: 0xea224fe0  listing: sfv    ve2[15], -0x0200(s1)
        sfv v2[15],-1008($17)             # encoding: 0xea224fc1  listing: sfv    ve2[15], -0x03f0(s1)
        sfv v2[0], 1008(s1                # encoding: 0xea22483f  warns: Missing `)' after `sfv v2[0], 1008(s1'  listing: sfv    ve2[0], 0x03f0(s1)
        swv ve4[11], 720(ra)              # encoding: 0xebe455ad  listing: swv    ve4[11], 0x02d0(ra)
        swv v4[15],-1008($31)             # encoding: 0xebe457c1  listing: swv    ve4[15], -0x03f0(ra)
        swv $4[0], 1008(ra                # encoding: 0xebe4503f  warns: Missing `)' after `swv $4[0], 1008(ra'  listing: swv    ve4[0], 0x03f0(ra)
        stv $6[3], -640(a3)               # encoding: 0xe8e659d8  listing: stv    ve6[3], -0x0280(a3)
        stv v6[15],-1008($7)              # encoding: 0xe8e65fc1  listing: stv    ve6[15], -0x03f0(a3)
        stv $6[0], 1008(a3                # encoding: 0xe8e6583f  warns: Missing `)' after `stv $6[0], 1008(a3'  listing: stv    ve6[0], 0x03f0(a3)
