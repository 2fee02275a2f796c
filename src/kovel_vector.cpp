// Encoders of the vector unit: COP2 moves, vector operations, vsaw, the
// single-lane operations and the vector loads and stores.
#include "kovel.h"
#include "kovel_operands.h"

// TEMPORARY placeholders, replaced by the real encoders.
namespace kovel {
#define KOVEL_PLACEHOLDER(form) \
    KOVEL_ENCODER(form) {       \
        (void)spec;             \
        (void)params;           \
        ERROR(a, "encoder " #form " is not built yet"); \
    }
KOVEL_PLACEHOLDER(cop2_rt_vrd_dest)
KOVEL_PLACEHOLDER(cop2_rt_flag)
KOVEL_PLACEHOLDER(cop2v_vl_s1_s2_el)
KOVEL_PLACEHOLDER(cop2v_vl_accum)
KOVEL_PLACEHOLDER(cop2v_vl_8_s2_8)
KOVEL_PLACEHOLDER(cop2_loadstore)
}  // namespace kovel
