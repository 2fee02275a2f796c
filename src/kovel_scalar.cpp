// Encoders of the scalar unit: SPECIAL, REGIMM, jumps, branches, immediates,
// loads and stores, and the COP0 moves.
#include "kovel.h"

namespace kovel {

using namespace rsp;

// nop and break: whatever follows the mnemonic is ignored.
KOVEL_ENCODER(special_empty) {
    (void)a;
    (void)params;
    return OPSPEC(uint32_t(spec[0])) | MKFUNCT(uint32_t(spec[1]));
}

}  // namespace kovel
