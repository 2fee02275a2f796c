// The instruction printer: the line of a word, written from its row's
// operand kinds. put_part below writes every part of an operand by its
// part_syntax, in the listing's spelling or the assembler's; nothing else
// knows how an operand looks. The rows that share a list of operand kinds
// share one printer, generated from that list at build time, so that a line
// is written with one call and no test of its operands' kinds.
#include <array>
#include <utility>

#include "dunvik.h"

namespace dunvik {

using namespace rsp;

namespace {

constexpr const decode_row* ROWS = RSP_OPS;
constexpr size_t ROW_COUNT = RSP_OP_COUNT;

// ---- what each row writes before its operands ----------------------------

constexpr size_t MNEMONIC_FIELD = 7;

struct row_text {
    char mnemonic[PIECE_ROOM];  // padded to MNEMONIC_FIELD
    uint8_t len;                // with the padding
    uint8_t bare_len;           // without it
    uint8_t unit_shift;         // log2 of the unit of a vector load/store offset
};
struct row_texts {
    row_text row[ROW_COUNT];
};

constexpr bool has_syntax(const operand_list& ops, part_syntax s) {
    for (uint8_t i = 0; i < ops.count; ++i) {
        const operand_kind& k = kind_of(ops.kind[i]);
        for (uint8_t j = 0; j < k.part_count; ++j)
            if (k.part[j].syntax == s) return true;
    }
    return false;
}

constexpr size_t text_length(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr bool mnemonics_fit() {
    for (size_t i = 0; i < ROW_COUNT; ++i)
        if (text_length(ROWS[i].mnemonic) > PIECE_ROOM) return false;
    return true;
}
static_assert(mnemonics_fit(), "a mnemonic is longer than the piece it is written in");

constexpr row_texts ROW_TEXT = [] {
    row_texts t{};
    for (size_t i = 0; i < ROW_COUNT; ++i) {
        row_text& r = t.row[i];
        size_t n = 0;
        for (const char* p = ROWS[i].mnemonic; *p; ++p) r.mnemonic[n++] = *p;
        r.bare_len = uint8_t(n);
        for (; n < MNEMONIC_FIELD; ++n) r.mnemonic[n] = ' ';
        r.len = uint8_t(n);
        // A vector load or store counts its offset in units of its access
        // size, which its sub-operation (the rd field) selects.
        if (has_syntax(ROWS[i].ops, part_syntax::vector_offset)) r.unit_shift = uint8_t(ls_shift(RDREG(ROWS[i].match)));
    }
    return t;
}();

// ---- the parts ------------------------------------------------------------

// What the parts of a line need besides the word.
struct line_state {
    uint32_t pc;
    const label_set* labels;
    uint32_t unit_shift;
    uint32_t lane;  // the index written last: the destination lane of a single-lane operation
};

// "[", one character, "]".
constexpr uint64_t bracketed(char c) { return uint64_t('[') | uint64_t(uint8_t(c)) << 8 | uint64_t(']') << 16; }

constexpr uint64_t FLAG_PIECE = [] {
    uint64_t p = 0;
    for (size_t i = 0; i < FLAG_PREFIX.size(); ++i) p |= uint64_t(uint8_t(FLAG_PREFIX[i])) << (8 * i);
    return p;
}();
static_assert(FLAG_PREFIX.size() <= 8);

// Writes part J of the operand kind K of the word `op` in spelling S.
template <syntax S, operand K, unsigned J>
[[gnu::always_inline]] inline void put_part(piece_writer& w, uint32_t op, line_state& s) {
    constexpr operand_kind k = kind_of(K);
    constexpr operand_part p = k.part[J];
    constexpr bool before_base = J + 1 < k.part_count && k.part[J + 1].syntax == part_syntax::base;
    constexpr bool after_offset = J > 0 && k.part[J - 1].syntax == part_syntax::vector_offset;
    const uint32_t v = p.f.get(op);
    if constexpr (p.syntax == part_syntax::scalar_reg) {
        w.reg(SCALAR_TABLE[v]);
    } else if constexpr (p.syntax == part_syntax::cop0_reg) {
        w.reg(COP0_TABLE[v]);
    } else if constexpr (p.syntax == part_syntax::vector_reg) {
        w.reg(VECTOR_TABLE[v]);
    } else if constexpr (p.syntax == part_syntax::shift) {
        w.dec(v);
    } else if constexpr (p.syntax == part_syntax::simm16) {
        w.signed_hex16(p.value_in(op));
    } else if constexpr (p.syntax == part_syntax::uimm16) {
        // An offset before its base register is listed as a signed number.
        if constexpr (before_base && S == syntax::listing)
            w.signed_hex16(int32_t(int16_t(uint16_t(v))));
        else
            w.hex16(v);
    } else if constexpr (p.syntax == part_syntax::branch) {
        if constexpr (S == syntax::source)
            put_source_target(w, p.syntax, s.labels, s.pc, op);
        else
            w.target(s.labels, BRANCH_TARGET(s.pc, op));
    } else if constexpr (p.syntax == part_syntax::jump) {
        if constexpr (S == syntax::source) {
            put_source_target(w, p.syntax, s.labels, s.pc, op);
        } else {
            const uint32_t t = JUMP_TARGET(op);
            w.target(s.labels, s.labels ? s.labels->jump_lands(t) : t);
        }
    } else if constexpr (p.syntax == part_syntax::index) {
        if constexpr (p.bias != 0) {
            // A source lane (the field holds the bias and the lane) is shown
            // as the lane the element selector feeds to the destination lane.
            w.put8(bracketed(ELEMENT_LANE_DIGITS[v][EL_SINGLE_LANE - 1 - (s.lane & (EL_SINGLE_LANE - 1))]), 3);
        } else {
            s.lane = v;
            w.put('[');
            w.dec(v);
            w.put(']');
        }
    } else if constexpr (p.syntax == part_syntax::flag) {
        w.put8(FLAG_PIECE, FLAG_PREFIX.size());
        w.dec(v);
    } else if constexpr (p.syntax == part_syntax::accumulator) {
        w.reg(ACCUM_TABLE[v]);
    } else if constexpr (p.syntax == part_syntax::vector_offset) {
        w.signed_hex16(p.value_in(op) * int32_t(1u << s.unit_shift));
    } else if constexpr (p.syntax == part_syntax::base) {
        // In the assembler's syntax a scalar offset and its base are two
        // operands; a vector offset keeps its base in parentheses.
        if constexpr (S == syntax::source && !after_offset) {
            w.sep();
            w.reg(SCALAR_TABLE[v]);
        } else {
            w.put('(');
            w.reg(SCALAR_TABLE[v]);
            w.put(')');
        }
    } else if constexpr (p.syntax == part_syntax::link) {
        // The link register is written only where it is not ra.
        if (v != REG_LINK) {
            w.sep();
            w.reg(SCALAR_TABLE[v]);
        }
    } else {
        static_assert(p.syntax != p.syntax, "a part syntax without a writer");
    }
}

// Writes operand I of a row (the kind K): the separator, then its parts.
template <syntax S, operand K, size_t I>
[[gnu::always_inline]] inline void put_operand(piece_writer& w, uint32_t op, line_state& s) {
    constexpr operand_kind k = kind_of(K);
    // An optional operand writes its own separator.
    if constexpr (I > 0 && k.part[0].syntax != part_syntax::link) w.sep();
    put_part<S, K, 0>(w, op, s);
    if constexpr (k.part_count > 1) put_part<S, K, 1>(w, op, s);
    static_assert(k.part_count <= 2);
}

// The longest text of a part, in either spelling.
constexpr size_t max_name(const name_table& t) {
    size_t n = 0;
    for (unsigned i = 0; i < REG_COUNT; ++i) n = t[i].len > n ? t[i].len : n;
    return n;
}
constexpr size_t max_text(const operand_part& p) {
    switch (p.syntax) {
        case part_syntax::scalar_reg: return max_name(SCALAR_TABLE);
        case part_syntax::cop0_reg: return max_name(COP0_TABLE);
        case part_syntax::vector_reg: return max_name(VECTOR_TABLE);
        case part_syntax::shift: return 2;
        case part_syntax::simm16:
        case part_syntax::uimm16:
        case part_syntax::vector_offset: return 7;         // "-0x8000"
        case part_syntax::branch:
        case part_syntax::jump: return SYM_NAME_MAX;       // a label's name
        case part_syntax::index: return 4;                 // "[31]"
        case part_syntax::flag: return FLAG_PREFIX.size() + 2;
        case part_syntax::accumulator: return max_name(ACCUM_TABLE);
        case part_syntax::base:
        case part_syntax::link: return 2 + max_name(SCALAR_TABLE);  // "(ra)", ", ra"
    }
    return PIECE_ROOM;
}
// The longest text of a row's line.
constexpr size_t max_line(size_t i) {
    const decode_row& r = ROWS[i];
    if (r.unrecognised()) return text_length(r.mnemonic) + 13;  // " (0x12345678)"
    size_t n = ROW_TEXT.row[i].len;
    for (uint8_t o = 0; o < r.ops.count; ++o) {
        const operand_kind& k = kind_of(r.ops.kind[o]);
        n += 2;
        for (uint8_t j = 0; j < k.part_count; ++j) n += max_text(k.part[j]);
    }
    return n;
}
constexpr bool lines_fit() {
    for (size_t i = 0; i < ROW_COUNT; ++i)
        if (max_line(i) + PIECE_ROOM > WORD_LINE_ROOM) return false;
    return true;
}
static_assert(lines_fit(), "a line is longer than the room a word's line has");

// ---- one printer per list of operand kinds --------------------------------

constexpr bool same_operands(const decode_row& a, const decode_row& b) {
    if (a.unrecognised() != b.unrecognised() || a.ops.count != b.ops.count) return false;
    for (uint8_t i = 0; i < a.ops.count; ++i)
        if (a.ops.kind[i] != b.ops.kind[i]) return false;
    return true;
}

// The distinct operand lists of the table (an unrecognised word's line is
// a list of its own), and the one of every row.
struct operand_lists {
    size_t first_row[ROW_COUNT];  // a row with each list
    size_t count;
    size_t of_row[ROW_COUNT];
};
constexpr operand_lists OPERAND_LISTS = [] {
    operand_lists l{};
    for (size_t i = 0; i < ROW_COUNT; ++i) {
        size_t n = 0;
        while (n < l.count && !same_operands(ROWS[l.first_row[n]], ROWS[i])) ++n;
        if (n == l.count) l.first_row[l.count++] = i;
        l.of_row[i] = n;
    }
    return l;
}();

// The line of a word whose row has the operand list L.
template <syntax S, size_t L>
size_t print_line(char* out, size_t row, uint32_t pc, uint32_t op, const label_set* labels) {
    constexpr const decode_row& r = ROWS[OPERAND_LISTS.first_row[L]];
    constexpr operand_list ops = r.ops;
    const row_text& t = ROW_TEXT.row[row];
    piece_writer w{out};
    if constexpr (r.unrecognised()) {
        w.put16(t.mnemonic, t.bare_len);
        w.put8(uint64_t(' ') | uint64_t('(') << 8, 2);
        w.word(op);
        w.put(')');
    } else if constexpr (ops.count == 0) {
        w.put16(t.mnemonic, t.bare_len);
    } else {
        w.put16(t.mnemonic, t.len);
        line_state s{pc, labels, t.unit_shift, 0};
        [&]<size_t... I>(std::index_sequence<I...>) {
            (put_operand<S, ops.kind[I], I>(w, op, s), ...);
        }(std::make_index_sequence<ops.count>{});
    }
    return size_t(w.p - out);
}

using printer = size_t (*)(char* out, size_t row, uint32_t pc, uint32_t op, const label_set* labels);

template <syntax S, size_t... R>
constexpr std::array<printer, ROW_COUNT> printers(std::index_sequence<R...>) {
    return {&print_line<S, OPERAND_LISTS.of_row[R]>...};
}
constexpr std::array<printer, ROW_COUNT> LISTING_PRINTERS =
    printers<syntax::listing>(std::make_index_sequence<ROW_COUNT>{});
constexpr std::array<printer, ROW_COUNT> SOURCE_PRINTERS =
    printers<syntax::source>(std::make_index_sequence<ROW_COUNT>{});

size_t print_row(char* out, size_t row, uint32_t pc, uint32_t op, const label_set* labels, syntax spelling) {
    return (spelling == syntax::listing ? LISTING_PRINTERS : SOURCE_PRINTERS)[row](out, row, pc, op, labels);
}

}  // namespace

size_t write_line(char* out, const decode_row& row, uint32_t pc, uint32_t op, const label_set* labels,
                  syntax spelling) {
    return print_row(out, size_t(&row - ROWS), pc, op, labels, spelling);
}

size_t write_word_line(char* out, uint32_t pc, uint32_t op, const label_set* labels, syntax spelling) {
    return print_row(out, find_row_index(op), pc, op, labels, spelling);
}

int dunvik_one(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels, syntax spelling) {
    const size_t row = find_row_index(op);
    line.clear();
    line.end_at(line.text + print_row(line.text, row, pc, op, labels, spelling));
    return ROWS[row].unrecognised() ? 1 : 0;
}

}  // namespace dunvik
