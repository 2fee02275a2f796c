// The writers of the listing's text that are not written out in their
// header: the long forms of numbers.
#include "dunvik_line.h"

namespace dunvik {

namespace {
// The hexadecimal digits of `v` from `set`, at least `min_digits` of them,
// written at `p`; returns their count.
size_t put_hex_digits(char* p, uint32_t v, unsigned min_digits, const char* set) {
    char digits[8];
    unsigned n = 0;
    do {
        digits[n++] = set[v & 0xF];
        v >>= 4;
    } while (v);
    size_t out = 0;
    for (unsigned pad = n; pad < min_digits; ++pad) p[out++] = '0';
    while (n > 0) p[out++] = digits[--n];
    return out;
}
}  // namespace

void piece_writer::dec_long(uint32_t v) {
    char digits[10];
    size_t n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n > 0) *p++ = digits[--n];
}

void piece_writer::signed_hex_long(bool negative, uint32_t magnitude) {
    if (negative) put('-');
    put('0');
    put('x');
    p += put_hex_digits(p, magnitude, 4, detail::LOWER_HEX);
}

void piece_writer::word(uint32_t w) {
    // printf's "%#08x": the prefix counts toward the width, and 0 has none.
    if (w == 0) return put8(0x3030303030303030ull, 8);
    put('0');
    put('x');
    p += put_hex_digits(p, w, 6, detail::LOWER_HEX);
}

}  // namespace dunvik
