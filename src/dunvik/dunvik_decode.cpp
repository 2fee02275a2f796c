// The decode table: for every opcode and group key (the SPECIAL function,
// the REGIMM kind, the COP0 and COP2 sub-operation, the vector function, the
// vector load/store sub-operation) the first row of that selector, so that
// a word is decoded with one or two table reads and, where rows share a
// selector, a short walk over them.
#include "dunvik_table.h"

namespace dunvik {

using namespace rsp;

namespace {

// ---- the table ---------------------------------------------------------------

constexpr const decode_row* ROWS = rsp::RSP_OPS;
constexpr size_t ROW_COUNT = rsp::RSP_OP_COUNT;
static_assert(ROW_COUNT < 255);
static_assert(ROWS[ROW_COUNT - 1].unrecognised() && ROWS[ROW_COUNT - 1].mask == 0,
              "the table ends with the row for any word");

constexpr uint32_t OP_COUNT = F_OP.mask() + 1;
constexpr uint32_t FUNCT_COUNT = F_FUNCT.mask() + 1;
// Keys below FUNCT_COUNT select inside a group by its selector field; vector
// operations are keyed FUNCT_COUNT + function.
constexpr uint32_t KEY_COUNT = 2 * FUNCT_COUNT;

// The selector of a word inside its opcode's group.
constexpr uint32_t group_key(uint32_t w) {
    switch (OPCODE(w)) {
        case OP_SPECIAL: return FUNCT(w);
        case OP_REGIMM: return RTREG(w);
        case OP_COP0: return RSREG(w);
        case OP_COP2: return IS_VECTOR_OP(w) ? FUNCT_COUNT + FUNCT(w) : RSREG(w);
        case OP_LWC2:
        case OP_SWC2: return RDREG(w);
        default: return 0;
    }
}

// The unrecognised-word row of a word's group.
constexpr size_t fallback_row(uint32_t w) {
    for (size_t i = 0; i < ROW_COUNT; ++i)
        if (ROWS[i].unrecognised() && ROWS[i].selects(w)) return i;
    return ROW_COUNT - 1;
}

constexpr uint8_t NO_ROW = 0xFF;

// For every opcode and key: the first row with that selector, or NO_ROW.
struct row_index {
    uint8_t first[OP_COUNT][KEY_COUNT];
    uint8_t fallback[OP_COUNT][2];  // by the vector bit
};

constexpr row_index build_index() {
    row_index ix{};
    for (auto& keys : ix.first)
        for (auto& k : keys) k = NO_ROW;
    for (size_t i = 0; i < ROW_COUNT; ++i) {
        const decode_row& r = ROWS[i];
        if (r.unrecognised()) continue;
        uint8_t& slot = ix.first[OPCODE(r.match)][group_key(r.match)];
        if (slot == NO_ROW) slot = uint8_t(i);
    }
    for (uint32_t op = 0; op < OP_COUNT; ++op)
        for (uint32_t v = 0; v < 2; ++v) ix.fallback[op][v] = uint8_t(fallback_row(MKOP(op) | F_VOP.pack(v)));
    return ix;
}

constexpr row_index INDEX = build_index();

// The bits that the opcode and a group's key cover in a word of `op` (the
// vector bit for COP2).
constexpr uint32_t key_bits(uint32_t w) {
    switch (OPCODE(w)) {
        case OP_SPECIAL: return F_OP.bits() | F_FUNCT.bits();
        case OP_REGIMM: return F_OP.bits() | F_RT.bits();
        case OP_COP0: return F_OP.bits() | F_RS.bits();
        case OP_COP2: return IS_VECTOR_OP(w) ? F_OP.bits() | F_VOP.bits() | F_FUNCT.bits() : F_OP.bits() | F_RS.bits();
        case OP_LWC2:
        case OP_SWC2: return F_OP.bits() | F_RD.bits();
        default: return F_OP.bits();
    }
}

// For every opcode and key: the row when the first row of that selector
// needs no bits beyond the opcode and key (no narrower row stands before
// it), else NO_ROW.
struct direct_index {
    uint8_t row[OP_COUNT][KEY_COUNT];
};
constexpr direct_index build_direct() {
    direct_index d{};
    for (uint32_t op = 0; op < OP_COUNT; ++op)
        for (uint32_t k = 0; k < KEY_COUNT; ++k) {
            d.row[op][k] = NO_ROW;
            const uint8_t i = INDEX.first[op][k];
            if (i == NO_ROW) continue;
            if ((ROWS[i].mask & ~key_bits(ROWS[i].match)) == 0) d.row[op][k] = i;
        }
    return d;
}
constexpr direct_index DIRECT = build_direct();

constexpr size_t lookup(uint32_t w) {
    const uint32_t op = OPCODE(w);
    const uint32_t key = group_key(w);
    if (const uint8_t d = DIRECT.row[op][key]; d != NO_ROW) return d;
    size_t i = INDEX.first[op][key];
    if (i != NO_ROW) {
        // Rows of one selector stand together.
        for (; i < ROW_COUNT && !ROWS[i].unrecognised() && OPCODE(ROWS[i].match) == op &&
               group_key(ROWS[i].match) == key;
             ++i)
            if (ROWS[i].selects(w)) return i;
    }
    return INDEX.fallback[op][F_VOP.get(w)];
}

// Every row is found by its selector with all its operand bits set.
constexpr bool rows_reachable() {
    for (size_t i = 0; i < ROW_COUNT; ++i) {
        const decode_row& r = ROWS[i];
        if (!r.unrecognised() && lookup(r.match | (r.read_mask() & ~r.mask)) != i) return false;
    }
    return true;
}
static_assert(rows_reachable());

}  // namespace

std::span<const decode_row> decode_rows() { return {ROWS, ROW_COUNT}; }

size_t find_row_index(uint32_t word) { return lookup(word); }

const decode_row& find_row(uint32_t word) { return ROWS[lookup(word)]; }

}  // namespace dunvik
