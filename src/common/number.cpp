#include "number.h"

namespace {

// The value of every character as a digit; 99 for what is none.
struct digit_table {
    uint8_t value[256];
    constexpr digit_table() : value() {
        for (int c = 0; c < 256; ++c) value[c] = 99;
        for (int c = '0'; c <= '9'; ++c) value[c] = uint8_t(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) value[c] = uint8_t(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c) value[c] = uint8_t(c - 'A' + 10);
    }
};
constexpr digit_table DIGITS;

int digit_value(char c) { return DIGITS.value[uint8_t(c)]; }

constexpr int64_t SATURATE = int64_t(1) << 40;

}  // namespace

number_read read_number(std::string_view s, int base) {
    number_read r;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && is_c_space(s[i])) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int radix = 10;
    if (base == 0 && i < n && s[i] == '0') {
        if (i + 2 < n && (s[i + 1] == 'x' || s[i + 1] == 'X') && digit_value(s[i + 2]) < 16) {
            radix = 16;
            i += 2;
        } else {
            radix = 8;
        }
    }
    int64_t v = 0;
    size_t first = i;
    for (int d; i < n && (d = digit_value(s[i])) < radix; ++i) {
        v = v * radix + d;
        if (v > SATURATE) v = SATURATE;
    }
    if (i == first) return r;
    r.digits = true;
    r.value = negative ? -v : v;
    r.end = i;
    return r;
}

bool read_whole_number(std::string_view s, int64_t lo, int64_t hi, int64_t& out) {
    number_read r = read_number(s, 0);
    if (!r.digits || r.end != s.size() || r.value < lo || r.value > hi) return false;
    out = r.value;
    return true;
}
