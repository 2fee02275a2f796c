/*
 * Reads integers from text in one forward pass: read_number skips white space and a sign, picks
 * the radix and lets read_digits consume the digits, and read_whole_number accepts that result
 * only if it ends the text and lies in range.
 */
#include "number.h"

namespace {

int digit_value(char c) { return DIGITS.value[uint8_t(c)]; }

constexpr int64_t SATURATE = int64_t(1) << 40;

}  // namespace

// The digits of one radix from `p` on: the value (saturating at SATURATE)
// and where they stop.
template <int Radix>
const char* read_digits(const char* p, const char* e, int64_t& value) {
    int64_t v = 0;
    for (; p < e; ++p) {
        unsigned d;
        if constexpr (Radix == 16) {
            d = unsigned(digit_value(*p));
            if (d >= 16) break;
        } else {
            // A character below '0' wraps to a large unsigned value, so one comparison rejects
            // both sides.
            d = unsigned(uint8_t(*p)) - unsigned('0');
            if (d >= unsigned(Radix)) break;
        }
        v = v * Radix + d;
        // Clamping after each digit keeps the next product below 2^45 even in hexadecimal, so no
        // run of digits overflows.
        if (v > SATURATE) v = SATURATE;
    }
    value = v;
    return p;
}

number_read read_number(std::string_view s, int base) {
    number_read r;
    const char* const begin = s.data();
    const char* const e = begin + s.size();
    const char* p = begin;
    while (p < e && is_c_space(*p)) ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    const char* first = p;
    const char* end;
    if (base == 0 && p < e && *p == '0') {
        // Without a hexadecimal digit after the "x", the octal branch reads just the zero: "0xg"
        // gives 0 with end 1.
        if (e - p > 2 && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
            first = p + 2;
            end = read_digits<16>(first, e, v);
        } else {
            end = read_digits<8>(p, e, v);
        }
    } else {
        end = read_digits<10>(p, e, v);
    }
    // A lone sign or blanks leave end at 0.
    if (end == first) return r;
    r.digits = true;
    r.value = negative ? -v : v;
    r.end = size_t(end - begin);
    return r;
}

bool read_whole_number(std::string_view s, int64_t lo, int64_t hi, int64_t& out) {
    number_read r = read_number(s, 0);
    if (!r.digits || r.end != s.size() || r.value < lo || r.value > hi) return false;
    out = r.value;
    return true;
}
