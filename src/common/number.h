// Integers in text, read the way the C library's strtol reads them: optional
// leading white space and sign, then with base 0 "0x"/"0X" hexadecimal, a
// leading "0" octal, decimal otherwise; with base 10 decimal only. Reading
// stops at the first character that cannot continue the number.
#pragma once

#include <cstdint>
#include <string_view>

struct number_read {
    bool digits = false;  // at least one digit was read
    int64_t value = 0;    // saturates far beyond the 32-bit ranges
    size_t end = 0;       // where reading stopped (0 when no digit was read)

    bool fits_int32() const { return digits && value >= INT32_MIN && value <= INT32_MAX; }
    // The value as a 32-bit number, one beyond that range reading as the
    // nearest bound (as sscanf's "%i" stores it).
    int32_t clamped_int32() const {
        return int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
    }
};

number_read read_number(std::string_view s, int base);

// The value of every character as a digit of up to base 16; 99 for what is
// none.
struct digit_table {
    uint8_t value[256];
    constexpr digit_table() : value() {
        for (int c = 0; c < 256; ++c) value[c] = 99;
        for (int c = '0'; c <= '9'; ++c) value[c] = uint8_t(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) value[c] = uint8_t(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c) value[c] = uint8_t(c - 'A' + 10);
    }
};
inline constexpr digit_table DIGITS;

// A whole option value: a number with nothing after it, from `lo` to `hi`.
bool read_whole_number(std::string_view s, int64_t lo, int64_t hi, int64_t& out);

// The C locale's white space: blank, and \t \n \v \f \r (9 to 13).
struct c_space_table {
    bool at[256] = {};
    constexpr c_space_table() {
        for (int c = '\t'; c <= '\r'; ++c) at[c] = true;
        at[int(' ')] = true;
    }
};
inline constexpr c_space_table C_SPACE;
inline bool is_c_space(char c) { return C_SPACE.at[static_cast<unsigned char>(c)]; }

// `s` without the white space it begins with.
inline std::string_view skip_space(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_c_space(s[i])) ++i;
    s.remove_prefix(i);
    return s;
}
// `s` without the white space it ends with.
inline std::string_view drop_space_end(std::string_view s) {
    while (!s.empty() && is_c_space(s.back())) s.remove_suffix(1);
    return s;
}
