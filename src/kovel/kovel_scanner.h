// The assembler's scanner: how the source is cut into lines, a line's text
// into mnemonic and operand text, and operand text into the items of its
// pattern. Where the source holds enough bytes after a text (16 for a line's
// scan and a mnemonic, 32 for operand text), their characters are classified
// many at once, one bit per byte (SSE2); elsewhere, or on other processors,
// one at a time. Both ways give the same results: the bytes read ahead of a
// text only ever decide where it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KOVEL_MASKED_SCAN 1
#endif

#include "kovel_keywords.h"
#include "number.h"

namespace kovel {

// Whether `n` bytes of `src` are readable from `p` on.
inline bool readable(std::string_view src, const char* p, size_t n) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(src.data()), q = reinterpret_cast<uintptr_t>(p);
    return q >= b && q - b <= src.size() && b + src.size() - q >= n;
}

#if defined(KOVEL_MASKED_SCAN)
namespace scan_detail {
inline __m128i load16(const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
inline unsigned bits_of(__m128i m) { return unsigned(_mm_movemask_epi8(m)); }
// The C locale's white space among 16 bytes.
inline __m128i space_mask16(__m128i v) {
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('\t'));  // \t to \r become 0 to 4
    return _mm_or_si128(blank, _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t));
}
// The bytes equal to `c` among the 32 bytes at `q`.
inline uint64_t char_bits32(const char* q, char c) {
    const __m128i k = _mm_set1_epi8(c);
    return uint64_t(bits_of(_mm_cmpeq_epi8(load16(q), k))) | uint64_t(bits_of(_mm_cmpeq_epi8(load16(q + 16), k))) << 16;
}
}  // namespace scan_detail
#endif

// ---- lines ----------------------------------------------------------------------

// The characters a line's scan stops at: its end, a NUL byte and the comment
// marks.
struct line_specials {
    bool at[256] = {};
    constexpr line_specials() {
        at[uint8_t('\n')] = at[uint8_t('\0')] = at[uint8_t('#')] = at[uint8_t('/')] = true;
    }
};
inline constexpr line_specials LINE_SPECIALS;

// The first of "\n", NUL, "#" and "/" at or after `q`, or `end`.
inline const char* next_line_special(const char* q, const char* end) {
#if defined(KOVEL_MASKED_SCAN)
    using namespace scan_detail;
    const __m128i nl = _mm_set1_epi8('\n'), hash = _mm_set1_epi8('#'), slash = _mm_set1_epi8('/');
    const __m128i nul = _mm_setzero_si128();
    while (end - q >= 16) {
        const __m128i v = load16(q);
        const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, hash)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, nul)));
        if (const unsigned bits = bits_of(m)) return q + __builtin_ctz(bits);
        q += 16;
    }
#endif
    while (q < end && !LINE_SPECIALS.at[uint8_t(*q)]) ++q;
    return q;
}

// ---- instructions -----------------------------------------------------------------

// Instruction text the dispatch examines.
inline constexpr size_t DISPATCH_MAX_CHARS = 255;

// A line's text as mnemonic and operands, and the mnemonic packed
// (pack_text) when it has at most PACKED_MAX characters.
struct instruction_text {
    std::string_view mnemonic;
    std::string_view operands;
    uint64_t key = 0;
};

// The mnemonic runs from the start of `text` (which begins with no white
// space) up to the first white space; the operands begin at the first
// non-blank character after it. Only the first DISPATCH_MAX_CHARS characters
// count. A mnemonic longer than PACKED_MAX is no mnemonic of the table and
// is not looked for further (its `key` stays 0).
inline instruction_text split_instruction(std::string_view src, std::string_view text) {
    instruction_text r;
    const char* const t = text.data();
    const char* const end = t + (text.size() < DISPATCH_MAX_CHARS ? text.size() : DISPATCH_MAX_CHARS);
    size_t m;
#if defined(KOVEL_MASKED_SCAN)
    if (readable(src, t, 16)) {
        const unsigned bits = scan_detail::bits_of(scan_detail::space_mask16(scan_detail::load16(t)));
        m = bits ? size_t(__builtin_ctz(bits)) : 16;
        if (m > text.size()) m = text.size();
        if (m <= PACKED_MAX) r.key = pack_prefix(t, m);
    } else
#endif
    {
        (void)src;
        m = 0;
        while (t + m < end && !is_c_space(t[m])) ++m;
        if (m <= PACKED_MAX) r.key = pack_text_fast(t, m);
    }
    r.mnemonic = std::string_view(t, m);
    if (m > PACKED_MAX) return r;
    const char* p = t + m;
    while (p < end && is_c_space(*p)) ++p;
    r.operands = std::string_view(p, size_t(end - p));
    return r;
}

// ---- operand text -------------------------------------------------------------------

// White space and the comma: where every token ends.
struct token_end_table {
    bool at[256] = {};
    constexpr token_end_table() {
        for (char c : {' ', '\t', '\n', '\v', '\f', '\r', ','}) at[uint8_t(c)] = true;
    }
};
inline constexpr token_end_table TOKEN_ENDS;
inline bool is_token_end(char c) { return TOKEN_ENDS.at[uint8_t(c)]; }

// The characters of a name in an expression, a macro's parameter or a
// local label: a letter, "_", "." or "$" first, digits too after it.
inline bool name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '$';
}
inline bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

// Matches operand text item by item, as sscanf matches a pattern: each call
// consumes what it matched and returns whether it matched; after the first
// mismatch every further call fails. Numbers within a pattern are read by
// the evaluator from `rest()`, which the caller then `skip`s.
class operand_scanner {
public:
    // `text` lies within `src`, the whole source.
    [[gnu::always_inline]] operand_scanner(std::string_view src, std::string_view text) : t_(text.data()), n_(text.size()) {
#if defined(KOVEL_MASKED_SCAN)
        if (n_ <= 32 && readable(src, t_, 32)) {
            using namespace scan_detail;
            const __m128i lo = load16(t_), hi = load16(t_ + 16);
            const __m128i comma = _mm_set1_epi8(',');
            const uint64_t in_text = (uint64_t(1) << n_) - 1;
            space_ = (uint64_t(bits_of(space_mask16(lo))) | uint64_t(bits_of(space_mask16(hi))) << 16) & in_text;
            const uint64_t commas =
                uint64_t(bits_of(_mm_cmpeq_epi8(lo, comma))) | uint64_t(bits_of(_mm_cmpeq_epi8(hi, comma))) << 16;
            ends_ = space_ | commas | ~in_text;
            masked_ = true;
        }
#else
        (void)src;
#endif
    }

    // A blank of a pattern: any run of white space, including none.
    [[gnu::always_inline]] operand_scanner& space() {
        if (failed_) return *this;
#if defined(KOVEL_MASKED_SCAN)
        if (masked_) {
            pos_ = size_t(__builtin_ctzll(~space_ & (~uint64_t(0) << pos_)));
            return *this;
        }
#endif
        while (pos_ < n_ && is_c_space(t_[pos_])) ++pos_;
        return *this;
    }
    // Whether the text goes on with `c` (nothing is consumed).
    bool at(char c) const { return !failed_ && pos_ < n_ && t_[pos_] == c; }
    // A literal character or word of a pattern.
    [[gnu::always_inline]] bool literal(char c) {
        if (failed_ || pos_ >= n_ || t_[pos_] != c) return fail();
        ++pos_;
        return true;
    }
    bool literal(std::string_view word) {
        if (failed_ || rest().substr(0, word.size()) != word) return fail();
        pos_ += word.size();
        return true;
    }
    // " , ": a comma with any white space around it.
    [[gnu::always_inline]] bool comma() { return space().literal(',') && space().ok(); }

    // "%[^ \t\n\r\v\f,]", also ending at `stop` when it is not NUL: a
    // non-empty run of characters other than white space and comma. No
    // white space is skipped before it.
    [[gnu::always_inline]] bool token(std::string_view& out, char stop = '\0') {
        if (failed_ || pos_ >= n_) return fail();
        const size_t b = pos_;
#if defined(KOVEL_MASKED_SCAN)
        if (masked_) {
            uint64_t ends = ends_;
            if (stop != '\0') ends |= scan_detail::char_bits32(t_, stop);
            pos_ = size_t(__builtin_ctzll(ends & (~uint64_t(0) << pos_)));
        } else
#endif
        {
            if (stop == '\0') {
                while (pos_ < n_ && !is_token_end(t_[pos_])) ++pos_;
            } else {
                while (pos_ < n_ && !is_token_end(t_[pos_]) && t_[pos_] != stop) ++pos_;
            }
        }
        if (pos_ == b) return fail();
        out = std::string_view(t_ + b, pos_ - b);
        return true;
    }

    // The text not matched yet (none after a mismatch).
    std::string_view rest() const { return failed_ ? std::string_view() : std::string_view(t_ + pos_, n_ - pos_); }
    // Consumes `n` characters of rest().
    void skip(size_t n) { pos_ += n; }
    // Gives the last `n` characters consumed back.
    void give_back(size_t n) { pos_ -= n; }
    // Whether `c` stands among the last `n` characters consumed.
    [[gnu::always_inline]] bool consumed_holds(char c, size_t n) const {
#if defined(KOVEL_MASKED_SCAN)
        if (masked_) {
            const uint64_t in = ((uint64_t(1) << n) - 1) << (pos_ - n);
            return (scan_detail::char_bits32(t_, c) & in) != 0;
        }
#endif
        for (size_t i = pos_ - n; i < pos_; ++i)
            if (t_[i] == c) return true;
        return false;
    }
    // How much of the text is matched.
    size_t position() const { return pos_; }
    bool ok() const { return !failed_; }
    bool fail() {
        failed_ = true;
        return false;
    }

private:
    const char* t_;
    size_t n_;
    size_t pos_ = 0;
    bool failed_ = false;
#if defined(KOVEL_MASKED_SCAN)
    bool masked_ = false;
    uint64_t space_ = 0;  // white space in the text, one bit a byte
    uint64_t ends_ = 0;   // where a token ends: white space, commas and everything past the text
#endif
};

// ---- lists ----------------------------------------------------------------------

// The characters a list's scan stops at: the comma, parentheses and the quote.
struct list_specials {
    bool at[256] = {};
    constexpr list_specials() { at[uint8_t(',')] = at[uint8_t('(')] = at[uint8_t(')')] = at[uint8_t('\'')] = true; }
};
inline constexpr list_specials LIST_SPECIALS;

// Where the list element that starts at `at` in `list` ends: at the first
// comma from there on that stands outside parentheses and outside a
// character literal (',' and '\'' hold no comma that counts), or at the
// list's end. A ")" without its "(" closes nothing.
inline size_t list_element_end(std::string_view list, size_t at) {
    const size_t n = list.size();
    size_t depth = 0;
    for (size_t i = at; i < n; ++i) {
        const char c = list[i];
        if (!LIST_SPECIALS.at[uint8_t(c)]) continue;
        if (c == ',') {
            if (depth == 0) return i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (i + 3 < n && list[i + 1] == '\\' && list[i + 3] == '\'') {
            i += 3;
        } else if (i + 2 < n && list[i + 2] == '\'') {
            i += 2;
        }
    }
    return n;
}

}  // namespace kovel
