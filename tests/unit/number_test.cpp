// Integers in text with base prefix, as the option values, directive
// operands and symbol files read them.
#include <gtest/gtest.h>

#include "number.h"

namespace {

TEST(Number, ReadsLikeStrtol) {
    struct row {
        const char* text;
        int base;
        // False when no number could be read; value and end are then both 0, so a failed read
        // differs from a real 0 only by this flag.
        bool digits;
        int64_t value;
        // Index of the first character not read, counting leading blanks, sign and prefix: "
        // -0x10" gives 2 + 1 + 4 = 7.
        size_t end;
    };
    // Base 0 takes the base from the prefix. "08" is octal, where 8 is no digit, so just the 0 is
    // read and end is 1; "0x" without a hex digit after it likewise stops before the x.
    const row rows[] = {
        {"0x10", 0, true, 16, 4},    {"0X1f;", 0, true, 31, 4},   {"010", 0, true, 8, 3},
        {"08", 0, true, 0, 1},       {"0x", 0, true, 0, 1},       {"0xg", 0, true, 0, 1},
        {"10abc", 0, true, 10, 2},   {"  -0x10", 0, true, -16, 7}, {"\t+7", 0, true, 7, 3},
        {"-", 0, false, 0, 0},       {"", 0, false, 0, 0},        {"x1", 0, false, 0, 0},
        {"- 1", 0, false, 0, 0},     {"0x1F", 10, true, 0, 1},    {"010", 10, true, 10, 3},
        {"2147483647", 0, true, 2147483647, 10},
        {"-2147483648", 0, true, -2147483648LL, 11},
        {"0xFFFFFFFF", 0, true, 0xFFFFFFFFLL, 10},
    };
    for (const row& r : rows) {
        number_read n = read_number(r.text, r.base);
        EXPECT_EQ(n.digits, r.digits) << r.text;
        EXPECT_EQ(n.value, r.value) << r.text;
        EXPECT_EQ(n.end, r.end) << r.text;
    }
}

TEST(Number, Int32RangeAndSaturation) {
    EXPECT_TRUE(read_number("2147483647", 0).fits_int32());
    EXPECT_FALSE(read_number("2147483648", 0).fits_int32());
    EXPECT_TRUE(read_number("-2147483648", 0).fits_int32());
    EXPECT_FALSE(read_number("-2147483649", 0).fits_int32());
    // Text without digits does not fit, though its value of 0 would.
    EXPECT_FALSE(read_number("x", 0).fits_int32());
    // Far too many digits still read as a number beyond every 32-bit range.
    number_read big = read_number(std::string(400, '9'), 0);
    EXPECT_TRUE(big.digits);
    EXPECT_GT(big.value, int64_t(UINT32_MAX));
    EXPECT_EQ(big.end, 400u);
    EXPECT_LT(read_number("-" + std::string(400, '9'), 0).value, int64_t(INT32_MIN));
    // Clamped to 32 bits, a number beyond the range reads as the nearest bound.
    EXPECT_EQ(read_number("-2147483648", 0).clamped_int32(), INT32_MIN);
    EXPECT_EQ(read_number("2147483647", 0).clamped_int32(), INT32_MAX);
    // Hex is read as a positive value, 2147483648 here, so it clamps to the upper bound instead of
    // wrapping to INT32_MIN.
    EXPECT_EQ(read_number("0x80000000", 0).clamped_int32(), INT32_MAX);
    EXPECT_EQ(read_number("-2147483649", 0).clamped_int32(), INT32_MIN);
    EXPECT_EQ(big.clamped_int32(), INT32_MAX);
    EXPECT_EQ(read_number("-0x10", 0).clamped_int32(), -16);
}

// Leading blanks are accepted, but text left after the number, a value outside the given bounds,
// or no digits at all is refused.
TEST(Number, WholeNumbers) {
    int64_t v = 0;
    EXPECT_TRUE(read_whole_number(" -0x10", -100, 100, v));
    EXPECT_EQ(v, -16);
    EXPECT_FALSE(read_whole_number("16 ", -100, 100, v));
    EXPECT_FALSE(read_whole_number("101", -100, 100, v));
    EXPECT_FALSE(read_whole_number("", -100, 100, v));
    EXPECT_FALSE(read_whole_number("0x", -100, 100, v));
}

}  // namespace
