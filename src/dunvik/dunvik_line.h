// The writers of the listing's text. Every piece of a line (a register
// name, the separator, a number in one of the listing's formats, a label's
// name, a target) has one writer in piece_writer, which stores it in moves
// of up to 16 bytes into room that has them. The instruction lines are
// written with them straight into the listing; line_buffer holds one line
// of text and appends to it through the same writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dunvik_labels.h"
#include "dunvik_names.h"
#include "sym.h"

namespace dunvik {

// Every writer stores at most this many bytes from the cursor on, some of
// them beyond the piece it writes.
inline constexpr size_t PIECE_ROOM = 16;

namespace detail {
inline constexpr char LOWER_HEX[] = "0123456789abcdef";
inline constexpr char UPPER_HEX[] = "0123456789ABCDEF";

// The eight bytes of `piece` at `p`, its lowest byte first.
inline void store8(char* p, uint64_t piece) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &piece, 8);
#else
    for (size_t i = 0; i < 8; ++i) p[i] = char(piece >> (8 * i));
#endif
}

// The four digits of the low 16 bits of `v`, the first in the lowest byte,
// built in a register: a piece stored in one move, never through bytes in
// memory.
inline uint64_t hex4_piece(uint32_t v, const char* set) {
    return uint64_t(uint8_t(set[(v >> 12) & 15])) | uint64_t(uint8_t(set[(v >> 8) & 15])) << 8 |
           uint64_t(uint8_t(set[(v >> 4) & 15])) << 16 | uint64_t(uint8_t(set[v & 15])) << 24;
}
// "0x" and those four digits.
inline uint64_t hex16_piece(uint32_t v, const char* set) {
    return uint64_t('0') | uint64_t('x') << 8 | hex4_piece(v, set) << 16;
}
}  // namespace detail

// A cursor in room that has PIECE_ROOM bytes beyond every piece's start;
// each writer appends one piece and moves the cursor past it.
struct piece_writer {
    char* p;

    void put(char c) { *p++ = c; }
    // The first `n` (at most 8) characters of `piece`, the first in its
    // lowest byte.
    void put8(uint64_t piece, size_t n) {
        detail::store8(p, piece);
        p += n;
    }
    // `n` (at most 16) characters from `piece`, which has 16 readable bytes.
    void put16(const char* piece, size_t n) {
        std::memcpy(p, piece, 16);
        p += n;
    }
    // A register name from one of the name tables.
    void reg(reg_ref name) { put16(name.text, name.len); }
    // The separator between two operands: ", ".
    void sep() { put8(uint64_t(',') | uint64_t(' ') << 8, 2); }
    // An unsigned decimal number.
    void dec(uint32_t v) {
        if (v < 10)
            put8(uint64_t('0' + v), 1);
        else if (v < 100)
            put8(uint64_t('0' + v / 10) | uint64_t('0' + v % 10) << 8, 2);
        else
            dec_long(v);
    }
    // The low 16 bits as "0x%04X".
    void hex16(uint32_t v) { put8(detail::hex16_piece(v, detail::UPPER_HEX), 6); }
    // A signed value as "0x%04x" or "-0x%04x" (a magnitude beyond 16 bits
    // with all its digits).
    void signed_hex16(int32_t v) {
        const uint32_t m = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
        if (m > 0xFFFF) return signed_hex_long(v < 0, m);
        if (v < 0) put('-');
        put8(detail::hex16_piece(m, detail::LOWER_HEX), 6);
    }
    // An address as "0x%08X".
    void hex32(uint32_t v) {
        put8(detail::hex16_piece(v >> 16, detail::UPPER_HEX), 6);
        put8(detail::hex4_piece(v, detail::UPPER_HEX), 4);
    }
    // A 32-bit value as the assembler reads it back: "0x%08X" below 2^31,
    // else "-0x%08X" of its two's complement (numbers must fit 32 signed bits).
    void int32(uint32_t v) {
        if (v >= 0x80000000u) {
            put('-');
            v = 0u - v;
        }
        hex32(v);
    }
    // A whole word as printf's "%#08x": "0x" and at least six digits.
    void word(uint32_t w);
    // The listing's own name of a label of kind `type` at `addr`.
    void label(sym_type type, uint32_t addr) { p += label_name(p, type, addr); }
    // The name of the label of kind `type` at `addr` in `labels`.
    void label(const label_set& labels, sym_type type, uint32_t addr) { p += labels.write_name(p, type, addr); }
    // A branch or jump target: its label's name, or its address as "0x%08X"
    // when it has none (or there are no labels).
    void target(const label_set* labels, uint32_t addr) {
        if (labels)
            if (const sym_type t = labels->at(addr); t != sym_type::unknown) return label(*labels, t, addr);
        hex32(addr);
    }

private:
    void dec_long(uint32_t v);
    void signed_hex_long(bool negative, uint32_t magnitude);
};

// The longest instruction text a line holds.
inline constexpr size_t LINE_TEXT_MAX = 127;

// The room the line of one word needs: its text and PIECE_ROOM bytes
// beyond the start of its last piece.
inline constexpr size_t WORD_LINE_ROOM = 128;

// One line of text, appended to by the writers of piece_writer (and by
// text of any length); what does not fit LINE_TEXT_MAX is cut. `text` is
// always NUL-terminated.
struct line_buffer {
    // Room for the longest piece (a label's name) beyond the last character
    // lets a writer store its piece whole before the length is cut.
    char text[LINE_TEXT_MAX + 1 + LABEL_NAME_ROOM];
    size_t len = 0;

    line_buffer() { text[0] = '\0'; }
    void clear() {
        len = 0;
        text[0] = '\0';
    }
    // Ends the text where writers that started at `text + len` stopped.
    void end_at(const char* end) {
        const size_t n = size_t(end - text);
        len = n < LINE_TEXT_MAX ? n : LINE_TEXT_MAX;
        text[len] = '\0';
    }

    line_buffer& put(char c) {
        if (len < LINE_TEXT_MAX) text[len++] = c;
        text[len] = '\0';
        return *this;
    }
    line_buffer& put(std::string_view s) {
        const size_t n = s.size() < LINE_TEXT_MAX - len ? s.size() : LINE_TEXT_MAX - len;
        if (n) std::memcpy(text + len, s.data(), n);
        len += n;
        text[len] = '\0';
        return *this;
    }
    line_buffer& put_sep() { return write([](piece_writer& w) { w.sep(); }); }
    line_buffer& put_reg(reg_ref name) { return write([&](piece_writer& w) { w.reg(name); }); }
    line_buffer& put_dec(uint32_t v) { return write([&](piece_writer& w) { w.dec(v); }); }
    line_buffer& put_hex16(uint32_t v) { return write([&](piece_writer& w) { w.hex16(v); }); }
    line_buffer& put_signed_hex16(int32_t v) { return write([&](piece_writer& w) { w.signed_hex16(v); }); }
    line_buffer& put_hex32(uint32_t v) { return write([&](piece_writer& w) { w.hex32(v); }); }
    line_buffer& put_int32(uint32_t v) { return write([&](piece_writer& w) { w.int32(v); }); }
    line_buffer& put_word(uint32_t v) { return write([&](piece_writer& w) { w.word(v); }); }
    line_buffer& put_label(sym_type type, uint32_t addr) {
        return write([&](piece_writer& w) { w.label(type, addr); });
    }
    line_buffer& put_target(const label_set* labels, uint32_t addr) {
        return write([&](piece_writer& w) { w.target(labels, addr); });
    }

private:
    template <typename F>
    line_buffer& write(F piece) {
        piece_writer w{text + len};
        piece(w);
        end_at(w.p);
        return *this;
    }
};
static_assert(WORD_LINE_ROOM <= sizeof(line_buffer::text));

}  // namespace dunvik
