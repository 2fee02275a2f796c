// The assembler's keyword lookups, all derived from the instruction and
// register tables (src/isa/*.def). Mnemonics and scalar register names are at
// most eight characters: they are looked up as one 64-bit number through a
// perfect hash that the compiler builds from the tables. The longer COP0
// names go through a perfect hash that the build generates with gperf.
// Either way a lookup rejects impossible lengths at once and compares the
// text with at most one keyword.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kovel {

struct reg_t {
    const char* name;
    int num;
};

// The keyword row whose name is exactly the `len` characters at `str`, or none.
const reg_t* find_scalar_register_name(const char* str, size_t len);
const reg_t* find_cop0_register_name(const char* str, size_t len);

// ---- keywords of at most eight characters as one number -------------------------

inline constexpr size_t PACKED_MAX = 8;

// The characters of a keyword, the first in the lowest byte.
constexpr uint64_t pack_text(const char* s, size_t n) {
    uint64_t k = 0;
    for (size_t i = 0; i < n; ++i) k |= uint64_t(uint8_t(s[i])) << (8 * i);
    return k;
}
// The same for n <= PACKED_MAX, in as few loads as the length allows.
inline uint64_t pack_text_fast(const char* s, size_t n) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, s, 4);
        std::memcpy(&hi, s + n - 4, 4);
        return uint64_t(lo) | uint64_t(hi) << (8 * (n - 4));
    }
    if (n >= 2) {
        uint16_t lo, hi;
        std::memcpy(&lo, s, 2);
        std::memcpy(&hi, s + n - 2, 2);
        return uint64_t(lo) | uint64_t(hi) << (8 * (n - 2));
    }
    return n ? uint8_t(s[0]) : 0;
#else
    return pack_text(s, n);
#endif
}

// The first `n` (1 to 8) of the eight characters at `s`, packed: for a text
// followed by at least 8 - n readable bytes.
inline uint64_t pack_prefix(const char* s, size_t n) {
    uint64_t w;
    std::memcpy(&w, s, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return w & (~uint64_t(0) >> (64 - 8 * n));
#else
    (void)w;
    return pack_text(s, n);
#endif
}

constexpr size_t text_length(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// A perfect hash over N keywords of at most eight characters in 2^Bits
// slots: the multiplier is searched at compile time until no two keywords
// share a slot, so a lookup looks at one slot and compares one number.
template <size_t N, unsigned Bits>
struct packed_keywords {
    static constexpr size_t SLOTS = size_t(1) << Bits;
    static constexpr uint16_t FREE = 0xFFFF;
    uint64_t key[N] = {};
    uint8_t len[N] = {};
    uint16_t slot[SLOTS] = {};
    uint64_t multiplier = 0;
    uint8_t min_len = PACKED_MAX, max_len = 0;

    constexpr size_t slot_of(uint64_t k, uint64_t m) const { return size_t((k * m) >> (64 - Bits)); }

    // `names[i]` for i < N; every name 1 to 8 characters, all different.
    constexpr explicit packed_keywords(const char* const (&names)[N]) {
        build([&](size_t i) { return names[i]; });
    }
    // The same with the names of a table of fixed-size texts.
    template <size_t Width>
    constexpr explicit packed_keywords(const char (&texts)[N][Width]) {
        build([&](size_t i) { return static_cast<const char*>(texts[i]); });
    }

    template <class Name>
    constexpr void build(Name name) {
        for (size_t i = 0; i < N; ++i) {
            const size_t n = text_length(name(i));
            len[i] = uint8_t(n);
            key[i] = pack_text(name(i), n);
            if (n < min_len) min_len = uint8_t(n);
            if (n > max_len) max_len = uint8_t(n);
        }
        for (uint64_t m = 0x9E3779B97F4A7C15ull;; m += 0x2545F4914F6CDD1Eull) {
            for (auto& s : slot) s = FREE;
            bool perfect = true;
            for (size_t i = 0; i < N && perfect; ++i) {
                uint16_t& s = slot[slot_of(key[i], m | 1)];
                if (s != FREE) perfect = false;
                s = uint16_t(i);
            }
            if (perfect) {
                multiplier = m | 1;
                return;
            }
        }
    }

    // The index of the keyword that is exactly the `n` characters at `s`, or -1.
    int find(const char* s, size_t n) const {
        if (n < min_len || n > max_len) return -1;
        return find_packed(pack_text_fast(s, n), n);
    }
    // The same for the text packed already (pack_text), n <= PACKED_MAX.
    int find_packed(uint64_t k, size_t n) const {
        const uint16_t i = slot[slot_of(k, multiplier)];
        return i != FREE && key[i] == k && len[i] == n ? int(i) : -1;
    }
};

}  // namespace kovel
