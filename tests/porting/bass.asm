// bass.asm: blend vertex colours towards the fog colour, in the style of
// bass microcode (arch n64.rsp): constants, {} macros, anonymous labels,
// raw [eN] elements, $ hexadecimal, c0-c15 for the COP0 registers.
//
// colour' = colour + (fog - colour) * factor, eight colours (RGBA bytes) at
// a time, unpacked to halves with luv and packed back with suv.

arch n64.rsp
endian msb
output "fog.bin", create
origin $00000000
base $04001000
include "LIB/N64_RSP.INC"

constant FOG_STATE($0000)   // fog colour (RGBA), factor (half)
constant FOG_DRAM($0008)    // DRAM address of the colours
constant FOG_COUNT($000C)   // colours, a multiple of 8
constant FOG_BUF($0100)     // the colours in DMEM
constant FOG_MAX(256)

macro DMAWait() {
  -
  mfc0 t0,c6 // SP_DMA_BUSY
  bnez t0,-
  nop
}

macro DMARead(dmem, dram, length) {
  -
  mfc0 t0,c5 // SP_DMA_FULL
  bnez t0,-
  nop
  mtc0 {dmem},c0
  mtc0 {dram},c1
  mtc0 {length},c2
}

FogBlend:
  lli a0,FOG_BUF
  lw a1,FOG_DRAM(r0)
  lw s0,FOG_COUNT(r0)
  sltiu t1,s0,FOG_MAX+1 // at most FOG_MAX colours
  bnez t1,+
  nop
  lli s0,FOG_MAX
  +
  sll a2,s0,2
  subi a2,a2,1
  DMARead(a0, a1, a2)
  vxor v0,v0,v0[e0]
  luv v1[e0],FOG_STATE(r0) // fog colour in every lane
  lsv v2[e0],FOG_STATE+4(r0) // factor into lane 0
  vadd v2,v0,v2[e8] // ... and every lane
  vsub v1,v1,v0[e0]
  DMAWait()
  la a3,FogTable
  move t2,a0
  srl t3,s0,3

FogLoop:
  luv v3[e0],$00(t2) // eight colours, a half each
  vsub v4,v1,v3[e0] // fog - colour
  vmulf v5,v4,v2[e8] // * factor
  vmacf v5,v0,v0[e0]
  vadd v5,v5,v3[e0] // + colour
  suv v5[e0],$00(t2)
  subi t3,t3,1
  bnez t3,FogLoop
  addiu t2,t2,8

  // Wrap the fog colour's alpha with its factor.
  mfc2 t4,v2[e0]
  mtc2 t4,v1[e6]
  vsar v6,v6,v6[e9]
  vrcph v7[e0],v2[e8]
  vrcpl v7[e1],v2[e8]
  ssv v7[e2],$10(r0)
  cfc2 t5,vcc
  sh t5,$12(r0)

  -
  mfc0 t0,c5
  bnez t0,-
  nop
  mtc0 a0,c0
  mtc0 a1,c1
  mtc0 a2,c3 // SP_WR_LEN: DMEM to DRAM
  DMAWait()
  lw t6,0(a3)
  break
  nop

align(8)
FogTable:
  dw $00FF00FF
  dh $7FFF,$4000
  db $01,$02,$03,$04
