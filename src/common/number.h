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
};

number_read read_number(std::string_view s, int base);

// A whole option value: a number with nothing after it, from `lo` to `hi`.
bool read_whole_number(std::string_view s, int64_t lo, int64_t hi, int64_t& out);

// The C locale's white space: blank, and \t \n \v \f \r (9 to 13).
inline bool is_c_space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; }
