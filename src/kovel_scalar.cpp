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

// TEMPORARY placeholders, replaced by the real encoders.
namespace kovel {
#define KOVEL_PLACEHOLDER(form) \
    KOVEL_ENCODER(form) {       \
        (void)spec;             \
        (void)params;           \
        ERROR(a, "encoder " #form " is not built yet"); \
    }
KOVEL_PLACEHOLDER(special_rd_rt_s)
KOVEL_PLACEHOLDER(special_rd_rt_rs)
KOVEL_PLACEHOLDER(special_rs)
KOVEL_PLACEHOLDER(special_rs_rd)
KOVEL_PLACEHOLDER(special_rd_rs_rt)
KOVEL_PLACEHOLDER(regimm_rs_branch)
KOVEL_PLACEHOLDER(main_jump)
KOVEL_PLACEHOLDER(main_rs_rt_branch)
KOVEL_PLACEHOLDER(main_rs_branch)
KOVEL_PLACEHOLDER(main_rt_rs_imm)
KOVEL_PLACEHOLDER(main_rt_rs_uimm)
KOVEL_PLACEHOLDER(main_rt_uimm)
KOVEL_PLACEHOLDER(main_rt_imm_rs)
KOVEL_PLACEHOLDER(cop0_rt_c0rd)
}  // namespace kovel
