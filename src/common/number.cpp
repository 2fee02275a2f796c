#include "number.h"

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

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
    while (i < n && digit_value(s[i]) < radix) {
        v = v * radix + digit_value(s[i]);
        if (v > SATURATE) v = SATURATE;
        ++i;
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
