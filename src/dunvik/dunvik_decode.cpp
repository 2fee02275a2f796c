// The decode table, the scalar decoder, the line and number formats, and the
// buffer loop that writes the listing.
#include <algorithm>
#include <cstring>
#include <memory>

#include "dunvik.h"
#include "rsp_regs.h"

namespace dunvik {

using namespace rsp;

namespace {

// ---- the table ---------------------------------------------------------------

constexpr const decode_row* ROWS = rsp::RSP_OPS;
constexpr size_t ROW_COUNT = rsp::RSP_OP_COUNT;
static_assert(ROW_COUNT < 255);
static_assert(ROWS[ROW_COUNT - 1].kind == form::unknown && ROWS[ROW_COUNT - 1].mask == 0,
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
        if (ROWS[i].kind == form::unknown && ROWS[i].selects(w)) return i;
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
        if (r.kind == form::unknown) continue;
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
        for (; i < ROW_COUNT && ROWS[i].kind != form::unknown && OPCODE(ROWS[i].match) == op &&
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
        if (r.kind != form::unknown && lookup(r.match | (r.read_mask() & ~r.mask)) != i) return false;
    }
    return true;
}
static_assert(rows_reachable());

// The mnemonic of every row in its field of 7 characters, in 16 bytes.
struct mnemonic_field {
    char text[16];
    uint8_t len;
    uint8_t bare_len;  // without the field's padding
    bool fits;         // the whole mnemonic is in `text`
};
constexpr size_t MNEMONIC_FIELD = 7;
struct mnemonic_fields {
    mnemonic_field row[ROW_COUNT];
};
constexpr mnemonic_fields MNEMONICS = [] {
    mnemonic_fields f{};
    for (size_t i = 0; i < ROW_COUNT; ++i) {
        size_t n = 0;
        const char* p = ROWS[i].mnemonic;
        for (; *p && n < 16; ++p) f.row[i].text[n++] = *p;
        f.row[i].fits = *p == '\0';
        f.row[i].bare_len = uint8_t(n);
        for (; n < MNEMONIC_FIELD; ++n) f.row[i].text[n] = ' ';
        f.row[i].len = uint8_t(n);
    }
    return f;
}();
// Rows whose mnemonic fits the table are written from it.
constexpr bool fits_field(size_t i) { return MNEMONICS.row[i].fits; }

}  // namespace

std::span<const decode_row> decode_rows() { return {ROWS, ROW_COUNT}; }

const decode_row& find_row(uint32_t word) { return ROWS[lookup(word)]; }

// ---- the line appenders ------------------------------------------------------

namespace {
constexpr const char LOWER_HEX[] = "0123456789abcdef";
constexpr const char UPPER_HEX[] = "0123456789ABCDEF";
}  // namespace

line_buffer& line_buffer::put_mnemonic(std::string_view m) {
    if (m.size() <= MNEMONIC_FIELD && len + MNEMONIC_FIELD <= LINE_TEXT_MAX) {
        std::memcpy(text + len, m.data(), m.size());
        std::memset(text + len + m.size(), ' ', MNEMONIC_FIELD - m.size());
        len += MNEMONIC_FIELD;
        text[len] = '\0';
        return *this;
    }
    put(m);
    for (size_t n = m.size(); n < MNEMONIC_FIELD; ++n) put(' ');
    return *this;
}

line_buffer& line_buffer::put_dec(uint32_t v) {
    if (v < 100) {
        const char b[17] = {char('0' + v / 10), char('0' + v % 10)};
        return v < 10 ? put16(b + 1, 1) : put16(b, 2);
    }
    char digits[10];
    size_t n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n > 0) put(digits[--n]);
    return *this;
}

line_buffer& line_buffer::put_hex(uint32_t v, unsigned min_digits, const char* set) {
    char digits[8];
    unsigned n = 0;
    do {
        digits[n++] = set[v & 0xF];
        v >>= 4;
    } while (v);
    for (unsigned pad = n; pad < min_digits; ++pad) put('0');
    while (n > 0) put(digits[--n]);
    return *this;
}

line_buffer& line_buffer::put_mnemonic(const decode_row& row) {
    const size_t i = size_t(&row - ROWS);
    if (i < ROW_COUNT && fits_field(i)) return put16(MNEMONICS.row[i].text, MNEMONICS.row[i].len);
    return put_mnemonic(std::string_view(row.mnemonic));
}

namespace {
// "0x" and the four digits of the low 16 bits of `v` as eight bytes (the
// first character in the lowest, zeros after the sixth), built in a
// register: a piece stored in one move, never through bytes in memory.
uint64_t hex16_piece(uint32_t v, const char* set) {
    return uint64_t('0') | uint64_t('x') << 8 | uint64_t(uint8_t(set[(v >> 12) & 15])) << 16 |
           uint64_t(uint8_t(set[(v >> 8) & 15])) << 24 | uint64_t(uint8_t(set[(v >> 4) & 15])) << 32 |
           uint64_t(uint8_t(set[v & 15])) << 40;
}

// The eight bytes of `piece` at `p`, its lowest byte first.
void store8(char* p, uint64_t piece) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &piece, 8);
#else
    for (size_t i = 0; i < 8; ++i) p[i] = char(piece >> (8 * i));
#endif
}
}  // namespace

line_buffer& line_buffer::put_piece8(uint64_t piece, size_t n) {
    store8(text + len, piece);
    len = len + n < LINE_TEXT_MAX ? len + n : LINE_TEXT_MAX;
    text[len] = '\0';
    return *this;
}

line_buffer& line_buffer::put_hex16(uint32_t v) { return put_piece8(hex16_piece(v, UPPER_HEX), 6); }

line_buffer& line_buffer::put_signed_hex16(int32_t v) {
    const uint32_t m = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
    if (m > 0xFFFF) return (v < 0 ? put("-0x") : put("0x")).put_hex(m, 4, LOWER_HEX);
    if (v < 0) put('-');
    return put_piece8(hex16_piece(m, LOWER_HEX), 6);
}

line_buffer& line_buffer::put_hex32(uint32_t v) {
    char b[16] = {'0', 'x'};
    for (int i = 0; i < 8; ++i) b[2 + i] = UPPER_HEX[(v >> (28 - 4 * i)) & 15];
    return put16(b, 10);
}

line_buffer& line_buffer::put_int32(uint32_t v) {
    if (v < 0x80000000u) return put_hex32(v);
    return put('-').put_hex32(uint32_t(-int64_t(int32_t(v))));
}

line_buffer& line_buffer::put_word(uint32_t w) {
    // printf's "%#08x": the prefix counts toward the width, and 0 has none.
    if (w == 0) return put("00000000");
    return put("0x").put_hex(w, 6, LOWER_HEX);
}

line_buffer& line_buffer::put_label(sym_type type, uint32_t addr) {
    char name[16];
    const size_t n = label_name(name, type, addr);
    return put16(name, n);
}

line_buffer& line_buffer::put_target(const label_set* labels, uint32_t addr) {
    if (labels)
        if (const sym_type t = labels->at(addr); t != sym_type::unknown) return put_label(t, addr);
    return put_hex32(addr);
}

void signed_imm16(line_buffer& line, int32_t v) { line.put_signed_hex16(v); }

void label_get(line_buffer& line, const label_set* labels, uint32_t addr) { line.put_target(labels, addr); }

// ---- the listing's fast path ----------------------------------------------------

namespace {

// Pieces are stored eight bytes at a time into room that has them; the
// length of each piece moves the end on.
struct piece_writer {
    char* p;
    void put8(uint64_t piece, size_t n) {
        store8(p, piece);
        p += n;
    }
    void put16(const char* piece, size_t n) {
        std::memcpy(p, piece, 16);
        p += n;
    }
    void reg(reg_ref name) { put16(name.text, name.len); }
    void sep() { put8(uint64_t(',') | uint64_t(' ') << 8, 2); }
    void hex16(uint32_t v) { put8(hex16_piece(v, UPPER_HEX), 6); }
    void signed_hex16(int32_t v) {
        // A 16-bit immediate's magnitude is at most 0x8000: always four digits.
        if (v < 0) *p++ = '-';
        put8(hex16_piece(uint32_t(v < 0 ? -v : v), LOWER_HEX), 6);
    }
    void dec_below_100(uint32_t v) {
        if (v < 10)
            put8(uint64_t('0' + v), 1);
        else
            put8(uint64_t('0' + v / 10) | uint64_t('0' + v % 10) << 8, 2);
    }
};

}  // namespace

// The forms dunvik_list_fast writes; their mnemonics all fit the table.
constexpr bool written_fast(form f) {
    switch (f) {
        case form::special_empty:
        case form::special_rd_rt_s:
        case form::special_rd_rt_rs:
        case form::special_rs:
        case form::special_rs_rd:
        case form::special_rd_rs_rt:
        case form::main_rt_rs_imm:
        case form::main_rt_rs_uimm:
        case form::main_rt_uimm:
        case form::main_rt_imm_rs: return true;
        default: return false;
    }
}
constexpr bool fast_rows_fit() {
    for (size_t i = 0; i < ROW_COUNT; ++i)
        if (written_fast(ROWS[i].kind) && !fits_field(i)) return false;
    return true;
}
static_assert(fast_rows_fit(), "a mnemonic of a form the fast path writes does not fit its table");

size_t dunvik_list_fast(char* out, uint32_t op, syntax spelling) {
    const size_t row = lookup(op);
    const decode_row& r = ROWS[row];
    if (!written_fast(r.kind)) return 0;
    const mnemonic_field& m = MNEMONICS.row[row];
    const auto& reg = SCALAR_TABLE;
    piece_writer w{out};
    switch (r.kind) {
        case form::special_empty:
            w.put16(m.text, m.bare_len);
            break;
        case form::special_rd_rt_s:
            w.put16(m.text, m.len);
            w.reg(reg[RDREG(op)]);
            w.sep();
            w.reg(reg[RTREG(op)]);
            w.sep();
            w.dec_below_100(SHIFT(op));
            break;
        case form::special_rd_rt_rs:
            w.put16(m.text, m.len);
            w.reg(reg[RDREG(op)]);
            w.sep();
            w.reg(reg[RTREG(op)]);
            w.sep();
            w.reg(reg[RSREG(op)]);
            break;
        case form::special_rs:
            w.put16(m.text, m.len);
            w.reg(reg[RSREG(op)]);
            break;
        case form::special_rs_rd:
            w.put16(m.text, m.len);
            w.reg(reg[RSREG(op)]);
            if (RDREG(op) != REG_LINK) {
                w.sep();
                w.reg(reg[RDREG(op)]);
            }
            break;
        case form::special_rd_rs_rt:
            w.put16(m.text, m.len);
            w.reg(reg[RDREG(op)]);
            w.sep();
            w.reg(reg[RSREG(op)]);
            w.sep();
            w.reg(reg[RTREG(op)]);
            break;
        case form::main_rt_rs_imm:
            w.put16(m.text, m.len);
            w.reg(reg[RTREG(op)]);
            w.sep();
            w.reg(reg[RSREG(op)]);
            w.sep();
            w.signed_hex16(SIMM16(op));
            break;
        case form::main_rt_rs_uimm:
            w.put16(m.text, m.len);
            w.reg(reg[RTREG(op)]);
            w.sep();
            w.reg(reg[RSREG(op)]);
            w.sep();
            w.hex16(UIMM16(op));
            break;
        case form::main_rt_uimm:
            w.put16(m.text, m.len);
            w.reg(reg[RTREG(op)]);
            w.sep();
            w.hex16(UIMM16(op));
            break;
        case form::main_rt_imm_rs:
            w.put16(m.text, m.len);
            w.reg(reg[RTREG(op)]);
            w.sep();
            if (spelling == syntax::source) {
                // "lw rt, 0xFFFC, sp": the offset as the assembler reads it.
                w.hex16(UIMM16(op));
                w.sep();
                w.reg(reg[RSREG(op)]);
            } else {
                w.signed_hex16(SIMM16(op));
                *w.p++ = '(';
                w.reg(reg[RSREG(op)]);
                *w.p++ = ')';
            }
            break;
        default:
            return 0;  // not written_fast
    }
    return size_t(w.p - out);
}

// ---- the scalar decoder -----------------------------------------------------------

namespace {

// The target of the branch or jump `op` at `pc`: in the listing its label or
// address (a jump where it lands), in the assembler's syntax an operand that
// reaches it.
void put_target_operand(line_buffer& line, const decode_row& r, const label_set* labels, uint32_t pc, uint32_t op,
                        syntax spelling) {
    if (spelling == syntax::source) {
        put_source_target(line, r, labels, pc, op);
    } else if (r.kind == form::main_jump) {
        line.put_target(labels, labels ? labels->jump_lands(JUMP_TARGET(op)) : JUMP_TARGET(op));
    } else {
        line.put_target(labels, BRANCH_TARGET(pc, op));
    }
}

}  // namespace

int dunvik_one(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels, syntax spelling) {
    line.clear();
    // The scalar forms that name no label: written by the fast path (whose
    // room the line buffer has).
    static_assert(FAST_LINE_ROOM <= sizeof(line_buffer::text));
    if (const size_t n = dunvik_list_fast(line.text, op, spelling)) {
        line.len = n;
        line.text[n] = '\0';
        return 0;
    }
    const decode_row& r = find_row(op);
    const auto& reg = SCALAR_TABLE;
    switch (r.kind) {
        case form::rs_branch:
            line.put_mnemonic(r).put_reg(reg[RSREG(op)]).put_sep();
            put_target_operand(line, r, labels, pc, op, spelling);
            break;
        case form::main_jump:
            line.put_mnemonic(r);
            put_target_operand(line, r, labels, pc, op, spelling);
            break;
        case form::main_rs_rt_branch:
            line.put_mnemonic(r).put_reg(reg[RSREG(op)]).put_sep().put_reg(reg[RTREG(op)]).put_sep();
            put_target_operand(line, r, labels, pc, op, spelling);
            break;
        case form::unknown:
            line.put(std::string_view(r.mnemonic)).put(" (").put_word(op).put(')');
            return 1;
        default:
            disasm_cop(line, r, op);
            break;
    }
    return 0;
}

}  // namespace dunvik
