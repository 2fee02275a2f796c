// The name tables of the listing: register and accumulator names by
// number, each with its length, and the lane digits of the element
// selectors.
#pragma once

#include <cstdint>

#include "rsp_regs.h"

namespace dunvik {

// A register name of one of the name tables, with its length; the name's
// row has 16 readable bytes.
struct reg_ref {
    const char* text;
    uint8_t len;
};

// A name table (rsp_regs.h) with the length of every name.
struct name_table {
    rsp::reg_names names;
    uint8_t len[rsp::REG_COUNT];

    constexpr explicit name_table(const rsp::reg_names& t) : names(t), len() {
        for (unsigned n = 0; n < rsp::REG_COUNT; ++n)
            while (t.text[n][len[n]]) ++len[n];
    }
    constexpr reg_ref operator[](uint32_t n) const {
        n &= rsp::REG_COUNT - 1;
        return {names.text[n], len[n]};
    }
};
inline constexpr name_table SCALAR_TABLE(rsp::SCALAR_NAMES);
inline constexpr name_table VECTOR_TABLE(rsp::VECTOR_NAMES);
inline constexpr name_table COP0_TABLE(rsp::COP0_NAMES);
// vsaw's accumulator selectors: the slice's name, else the number in
// decimal.
inline constexpr name_table ACCUM_TABLE([] {
    rsp::reg_names t{};
    for (unsigned n = 0; n < rsp::REG_COUNT; ++n) rsp::detail::put_name(t.text[n], "", rsp::accumulator_name(n), n);
    return t;
}());

// For every element selector, the lanes of the source register it feeds to
// the eight lanes, one digit each; the listing of a single-lane operation
// shows the digit at position 7 - the destination lane.
inline constexpr char ELEMENT_LANE_DIGITS[16][9] = {
    "01234567", "01234567", "00224466", "11335577", "00004444", "11115555", "22226666", "33337777",
    "00000000", "11111111", "22222222", "33333333", "44444444", "55555555", "66666666", "77777777",
};

}  // namespace dunvik
