# nop and break ignore whatever follows the mnemonic.
start:
        nop                     # encoding: 0x00000000  listing: nop
        nop anything at all     # encoding: 0x00000000  warns: Ignored text `anything at all' after `nop'  listing: nop
        break                   # encoding: 0x0000000d  listing: break
loop:   break 5                 # encoding: 0x0000000d  warns: Ignored text `5' after `loop:   break'  listing: break
