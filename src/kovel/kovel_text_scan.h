// Character classes of 16 or 32 source bytes at once, for the scanners that
// read ahead of a text where the source has the bytes: one bit per byte,
// the first byte in bit 0. Only on processors with SSE2; elsewhere the scanners
// read one character at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KOVEL_TEXT_SCAN 1
#endif

namespace kovel {

// Whether `n` bytes of `text` are readable from `p` on.
inline bool readable(const char* text, size_t size, const char* p, size_t n) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(text), q = reinterpret_cast<uintptr_t>(p);
    return q >= b && q - b <= size && b + size - q >= n;
}

#if defined(KOVEL_TEXT_SCAN)
namespace detail {
[[gnu::always_inline]] inline __m128i space_mask16(__m128i v) {
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('\t'));  // \t to \r become 0 to 4
    return _mm_or_si128(blank, _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t));
}
}  // namespace detail

// The C locale's white space among the 16 bytes at `q`.
[[gnu::always_inline]] inline unsigned space_bits16(const char* q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    return unsigned(_mm_movemask_epi8(detail::space_mask16(v)));
}

// The white space and the commas among the 32 bytes at `q`, one bit each.
[[gnu::always_inline]] inline void space_and_comma_bits32(const char* q, uint64_t& space, uint64_t& comma) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
    const __m128i c = _mm_set1_epi8(',');
    space = uint64_t(uint32_t(_mm_movemask_epi8(detail::space_mask16(lo)))) |
            uint64_t(uint32_t(_mm_movemask_epi8(detail::space_mask16(hi)))) << 16;
    comma = uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, c)))) |
            uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, c)))) << 16;
}
#endif

}  // namespace kovel
