# nop and break ignore whatever follows the mnemonic.
start:
        nop                     # encoding: 0x00000000
        nop anything at all     # encoding: 0x00000000
        break                   # encoding: 0x0000000d
loop:   break 5                 # encoding: 0x0000000d
