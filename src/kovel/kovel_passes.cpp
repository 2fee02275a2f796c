// The two passes over the source: line reading, comments, labels, directives
// and the layout of the image; and the dispatch of instruction lines through
// the opcode table.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kovel.h"
#include "kovel_keywords.h"
#include "kovel_text_scan.h"
#include "number.h"
#include "text_append.h"

namespace kovel {

namespace {

// The characters the line reader stops at.
struct line_specials {
    bool at[256] = {};
    constexpr line_specials() {
        at[uint8_t('\n')] = at[uint8_t('\0')] = at[uint8_t('#')] = at[uint8_t('/')] = true;
    }
};
constexpr line_specials LINE_SPECIALS;

// The first special character at or after `q`, or `end`: sixteen bytes at a
// time where the processor compares them at once.
const char* next_special(const char* q, const char* end) {
#if defined(__SSE2__)
    const __m128i nl = _mm_set1_epi8('\n'), hash = _mm_set1_epi8('#'), slash = _mm_set1_epi8('/');
    const __m128i nul = _mm_setzero_si128();
    while (end - q >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, hash)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, nul)));
        if (const unsigned bits = unsigned(_mm_movemask_epi8(m))) return q + __builtin_ctz(bits);
        q += 16;
    }
#endif
    while (q < end && !LINE_SPECIALS.at[uint8_t(*q)]) ++q;
    return q;
}

// The line that starts at `pos`, prepared: the line end and the white space
// before it go, comments are cut ("#" first, else "//"), text stops at a NUL
// byte. Gives the line, how many characters stand before its line end, and
// where the next line starts; one scan finds the line end, a NUL byte and
// the comment marks together. (Results go out through references, so that
// they reach their places without a round trip through memory.)
[[gnu::always_inline]] inline void prepare_line(std::string_view src, size_t pos, std::string_view& out,
                                                size_t& raw_size, size_t& next) {
    const char* const begin = src.data() + pos;
    const char* const end = src.data() + src.size();
    const char* hash = nullptr;
    const char* slashes = nullptr;
    const char* nul = nullptr;
    const char* q = begin;
    for (; (q = next_special(q, end)) < end; ++q) {
        const char c = *q;
        if (c == '\n') break;
        if (c == '#') {
            if (!hash) hash = q;
        } else if (c == '/') {
            if (!slashes && q + 1 < end && q[1] == '/') slashes = q;
        } else if (!nul) {
            nul = q;
        }
    }
    const bool nl = q < end;
    std::string_view line(begin, size_t(q - begin));
    raw_size = line.size();
    // Text stops at a NUL byte, as it would in a C string.
    if (nul)
        line = line.substr(0, size_t(nul - begin));
    else if (nl)
        while (!line.empty() && is_c_space(line.back())) line.remove_suffix(1);
    const char* const line_end = begin + line.size();
    if (hash && hash < line_end)
        line = line.substr(0, size_t(hash - begin));
    else if (slashes && slashes + 1 < line_end)
        line = line.substr(0, size_t(slashes - begin));
    out = line;
    next = nl ? size_t(q - src.data()) + 1 : src.size();
}

// Reads the next line of the current pass and prepares it. Sets line_text
// and returns the text without its leading white space; false at the end of
// the source.
bool next_line(assembler& a, std::string_view& text) {
    if (a.src_pos >= a.src.size()) return false;
    const size_t start = a.src_pos;
    size_t raw_size;
    prepare_line(a.src, start, a.line_text, raw_size, a.src_pos);
    ++a.line_number;
    if (raw_size > LINE_MAX_CHARS) {
        a.line_text = a.src.substr(start, LINE_MAX_CHARS);
        ERROR(a, "Line too long (more than %d characters)", int(LINE_MAX_CHARS));
    }
    text = skip_space(a.line_text);
    return true;
}

// Moves the location counter on by `n` bytes. Addresses wrap around; the
// image, which holds every byte from the start on, may not grow past its
// largest size.
void advance(assembler& a, uint32_t n) {
    a.laid_out += n;
    if (a.laid_out > a.image_max)
        ERROR(a, "Image too large (more than %lld bytes)", static_cast<long long>(a.image_max));
    a.pc_curr += n;
}

void align(assembler& a, uint32_t n) {
    if (n <= 1) return;
    uint32_t rem = (n & (n - 1)) == 0 ? (a.pc_curr & (n - 1)) : a.pc_curr % n;
    if (rem) advance(a, n - rem);
}

// The write position of pc_curr in the image, when `n` bytes fit there. The
// second pass never writes outside what the first pass counted.
uint8_t* image_at(assembler& a, std::vector<uint8_t>* image, size_t n) {
    if (!image) return nullptr;
    uint32_t offset = a.pc_curr - a.pc_base;
    if (size_t(offset) + n > image->size()) return nullptr;
    return image->data() + offset;
}

enum class directive { ent, section, data, text, rodata, bss, align, word, single, half, byte };

struct directive_keyword {
    std::string_view keyword;
    directive kind;
};

// Tried in this order; a keyword matches when the text begins with it.
constexpr directive_keyword DIRECTIVES[] = {
    {".ent", directive::ent},       {".section", directive::section}, {".data", directive::data},
    {".text", directive::text},     {".rodata", directive::rodata},   {".bss", directive::bss},
    {".align", directive::align},   {".word", directive::word},       {".single", directive::single},
    {".half", directive::half},     {".byte", directive::byte},
};

uint32_t read_alignment(assembler& a, std::string_view operand) {
    std::string_view at = skip_space(operand);
    number_read n = read_number(at, 0);
    if (!n.fits_int32() || n.value < 0) ERROR(a, "Invalid alignment `%.*s'", int(at.size()), at.data());
    return uint32_t(n.value);
}

// The IEEE single nearest to `d`; beyond the single range, an infinity.
uint32_t single_bits(double d) {
    float f;
    if (std::isnan(d)) {
        f = std::signbit(d) ? -std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::quiet_NaN();
    } else if (std::fabs(d) >= std::ldexp(1.0, 128) - std::ldexp(1.0, 103)) {
        f = std::signbit(d) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    } else {
        f = float(d);
    }
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The first keyword that `text` begins with, or none.
const directive_keyword* find_directive(std::string_view text) {
    for (const directive_keyword& k : DIRECTIVES)
        if (text.substr(0, k.keyword.size()) == k.keyword) return &k;
    return nullptr;
}

void do_directive(assembler& a, std::string_view text, std::vector<uint8_t>* image) {
    const directive_keyword* d = find_directive(text);
    if (!d) ERROR(a, "Unrecognized line\n");
    const std::string_view operand = text.substr(d->keyword.size());
    const bool second = image != nullptr;
    auto no_value = [&](std::string_view what) {
        ERROR(a, "Unable to generate a value for `%.*s'", int(what.size()), what.data());
    };
    switch (d->kind) {
        case directive::ent:
            align(a, 4);
            return;
        case directive::section:
        case directive::data:
        case directive::text:
        case directive::rodata:
        case directive::bss:
            align(a, 16);
            return;
        case directive::align:
            align(a, read_alignment(a, operand));
            return;
        case directive::word: {
            align(a, 4);
            if (second) {
                number_read n = read_number(operand, 0);
                uint32_t value;
                if (n.fits_int32()) {
                    value = uint32_t(n.value);
                } else {
                    std::string_view name = skip_space(operand);
                    size_t e = 0;
                    while (e < name.size() && !is_c_space(name[e])) ++e;
                    name = name.substr(0, e);
                    if (!a.symbols.sym_addr(name, value)) no_value(name);
                }
                if (uint8_t* p = image_at(a, image, 4)) rsp::setU32(p, value);
            }
            advance(a, 4);
            return;
        }
        case directive::single: {
            align(a, 4);
            if (second) {
                std::string copy(operand);
                char* end = nullptr;
                errno = 0;
                double v = std::strtod(copy.c_str(), &end);
                if (end == copy.c_str() || (errno == ERANGE && std::isinf(v))) no_value(text);
                if (uint8_t* p = image_at(a, image, 4)) rsp::setU32(p, single_bits(v));
            }
            advance(a, 4);
            return;
        }
        case directive::half: {
            align(a, 2);
            if (second) {
                number_read n = read_number(operand, 0);
                if (!n.fits_int32()) no_value(text);
                int32_t v = int32_t(n.value);
                if (v > 65535 || v < -32768) WARNING(a, "Value truncated to fit (%d => %d)", v, int(int16_t(v & 0xFFFF)));
                if (uint8_t* p = image_at(a, image, 2)) rsp::setU16(p, uint32_t(v));
            }
            advance(a, 2);
            return;
        }
        case directive::byte: {
            if (second) {
                number_read n = read_number(operand, 0);
                if (!n.digits) no_value(text);
                int32_t v = n.clamped_int32();
                if (v > 255 || v < -128) WARNING(a, "Value truncated to fit (%d => %d)", v, int(int8_t(v & 0xFF)));
                if (uint8_t* p = image_at(a, image, 1)) rsp::setU8(p, uint32_t(v));
            }
            advance(a, 1);
            return;
        }
    }
}

struct split_text {
    std::string_view mnemonic;
    std::string_view operands;
};

// The mnemonic runs up to the first white space; the operands begin at the
// first non-blank character after it. Only the first 255 characters count.
split_text split_instruction(std::string_view str) {
    const char* p = str.data();
    const char* const end = p + std::min(str.size(), DISPATCH_MAX_CHARS);
    while (p < end && is_c_space(*p)) ++p;
    const char* const m = p;
    while (p < end && !is_c_space(*p)) ++p;
    const char* const m_end = p;
    while (p < end && is_c_space(*p)) ++p;
    return {std::string_view(m, size_t(m_end - m)), std::string_view(p, size_t(end - p))};
}

// The opcode table row of an instruction text, or none.
const opdesc* find_op(const split_text& s) {
    return s.mnemonic.empty() ? nullptr : find_mnemonic(s.mnemonic.data(), s.mnemonic.size());
}

// What split_instruction and find_op give for `text` (of the current pass's
// source, beginning with no white space): the row, and its operands. Where
// 16 bytes of the source follow the text's start, the first word is found
// among them at once and looked up as one number.
const opdesc* find_instruction(const assembler& a, std::string_view text, std::string_view& operands) {
#if defined(KOVEL_TEXT_SCAN)
    const char* const t = text.data();
    if (readable(a.src.data(), a.src.size(), t, 16) && !text.empty() && !is_c_space(t[0])) {
        const unsigned bits = space_bits16(t);
        const size_t m = std::min(size_t(bits ? __builtin_ctz(bits) : 16), text.size());
        if (m > PACKED_MAX) return nullptr;  // no mnemonic is that long
        const opdesc* row = find_mnemonic_packed(pack_prefix(t, m), m);
        if (!row) return nullptr;
        const char* p = t + m;
        const char* const end = t + std::min(text.size(), DISPATCH_MAX_CHARS);
        while (p < end && is_c_space(*p)) ++p;
        operands = std::string_view(p, size_t(end - p));
        return row;
    }
#endif
    const split_text split = split_instruction(text);
    operands = split.operands;
    return find_op(split);
}

// Where `part` (a piece of the current line) lies in the source.
laid_text laid_at(const assembler& a, std::string_view part, uint8_t row) {
    return laid_text(uint32_t(part.data() - a.src.data()), part.size(), size_t(part.data() - a.line_text.data()), row);
}

// Sources up to this size are laid out for the second pass.
constexpr size_t LAID_SOURCE_MAX = UINT32_MAX;

// The most texts reserved at once (64 MiB of address space).
constexpr size_t LAID_RESERVE_MAX = (size_t(64) << 20) / sizeof(laid_text);

void lay(assembler& a, const laid_text& t) {
    if (a.src.size() <= LAID_SOURCE_MAX) a.laid.push_back(t);
}

// The word of an instruction at the next word address: what
// assemble_rsp_op does, without looking the row up again.
void write_instruction(assembler& a, const opdesc& row, std::string_view operands, std::vector<uint8_t>& image) {
    align(a, 4);
    const uint32_t word = row.assemble(a, row, operands);
    if (uint8_t* p = image_at(a, &image, 4)) rsp::setU32(p, word);
    advance(a, 4);
}

// One prepared text, classified the same way in both passes: instruction
// (its first word is a mnemonic), directive, label (what follows the label's
// ":" is a text of its own), else an unrecognised line. The first pass
// (no image) records every instruction and directive in `a.laid`.
void do_text(assembler& a, std::string_view text, std::vector<uint8_t>* image) {
    for (;;) {
        std::string_view operands;
        if (const opdesc* row = find_instruction(a, text, operands)) {
            if (image) {
                write_instruction(a, *row, operands, *image);
                return;
            }
            align(a, 4);
            lay(a, laid_at(a, operands, opdesc_index(row)));
            advance(a, 4);
            return;
        }
        if (text[0] == '.') {
            do_directive(a, text, image);
            if (!image) lay(a, laid_at(a, text, LAID_DIRECTIVE));
            return;
        }
        size_t colon = text.find(':');
        if (colon == std::string_view::npos) ERROR(a, "Unrecognized line\n");
        if (!image) {
            std::string_view name = text.substr(0, colon);
            if (name.empty()) ERROR(a, "Empty label");
            if (name.size() > SYM_NAME_MAX)
                ERROR(a, "Label name `%.*s' is longer than %d characters", int(name.size()), name.data(),
                      int(SYM_NAME_MAX));
            a.symbols.sym_add(name, a.pc_curr);
        }
        text = skip_space(text.substr(colon + 1));
        if (text.empty()) return;
    }
}

int64_t run_pass(assembler& a, std::vector<uint8_t>* image) {
    a.src_pos = 0;
    a.pc_curr = a.pc_base;
    a.laid_out = 0;
    a.line_number = 0;
    if (!image) {
        a.laid_complete = false;
        a.laid.clear();
        // Room for as many texts as the source can hold (each takes a
        // character and a line end), up to a bound: only the pages that the
        // texts fill are ever touched, and none is copied as the list grows.
        if (a.src.size() <= LAID_SOURCE_MAX) a.laid.reserve(std::min(a.src.size() / 2 + 1, LAID_RESERVE_MAX));
    }
    std::string_view text;
    while (next_line(a, text))
        if (!text.empty()) do_text(a, text, image);
    if (!image) a.laid_complete = a.src.size() <= LAID_SOURCE_MAX;
    return int64_t(a.laid_out);
}

// The second pass over what the first pass laid out: the same texts in the
// same order, each classified already, so no line is read or split again.
int64_t write_laid(assembler& a, std::vector<uint8_t>& image) {
    a.pc_curr = a.pc_base;
    a.laid_out = 0;
    a.counted_at = 0;
    a.counted_line = 1;
    for (const laid_text& t : a.laid) {
        a.curline_pending = true;
        a.curline_at = t.line_start();
        const std::string_view text = a.src.substr(t.text_at, t.length());
        if (t.row() != LAID_DIRECTIVE)
            write_instruction(a, *opdesc_at(t.row()), text, image);
        else
            do_directive(a, text, &image);
    }
    a.curline_pending = false;
    return int64_t(a.laid_out);
}

}  // namespace

void locate_line(assembler& a) {
    a.curline_pending = false;
    if (a.curline_at < a.counted_at) {
        a.counted_at = 0;
        a.counted_line = 1;
    }
    const char* const from = a.src.data() + a.counted_at;
    a.counted_line += int32_t(std::count(from, a.src.data() + a.curline_at, '\n'));
    a.counted_at = a.curline_at;
    a.line_number = a.counted_line;
    size_t raw_size, next;
    prepare_line(a.src, a.curline_at, a.line_text, raw_size, next);
}

int64_t first_pass(assembler& a) { return run_pass(a, nullptr); }

int64_t second_pass(assembler& a, std::vector<uint8_t>& buffer) {
    if (a.laid_complete) return write_laid(a, buffer);
    return run_pass(a, &buffer);
}

bool is_rsp_op(std::string_view str) { return find_op(split_instruction(str)) != nullptr; }

uint32_t assemble_rsp_op(assembler& a, std::string_view str) {
    split_text s = split_instruction(str);
    if (s.mnemonic.empty()) {
        WARNING(a, "Empty string");
        return 0;
    }
    const opdesc* row = find_mnemonic(s.mnemonic.data(), s.mnemonic.size());
    if (!row) ERROR(a, "Unknown opcode `%.*s'", int(s.mnemonic.size()), s.mnemonic.data());
    return row->assemble(a, *row, s.operands);
}

std::unique_ptr<assembler> assembler_new(std::string_view filename, std::string_view source, uint32_t pc,
                                         std::string& messages) {
    try {
        return std::make_unique<assembler>(filename, source, pc, messages);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int64_t kovel_file(uint32_t pc, std::string_view source, std::string_view fname, std::vector<uint8_t>& data,
                   const std::string* symbols_in, std::string* symbols_out, std::string& messages,
                   uint64_t image_max) {
    data.clear();
    try {
        std::unique_ptr<assembler> state = assembler_new(fname, source, pc, messages);
        if (!state) return KOVEL_FAILED;
        assembler& a = *state;
        a.image_max = image_max;
        if (symbols_in && sym_fread(a.symbols, *symbols_in) != 0) {
            messages += "Error reading symbol file\n";
            return KOVEL_FAILED;
        }
        int64_t size = first_pass(a);
#ifdef DBG
        appendf(messages, "first_pass() = %#x\n", unsigned(size));
#endif
        data.assign(size_t(size), 0);  // padding reads as 0
        if (second_pass(a, data) != size) {
            data.clear();
            return KOVEL_FAILED;
        }
        if (symbols_out) append_symbol_file(a.symbols, *symbols_out);
        return size;
    } catch (const source_error&) {
        data.clear();
        return KOVEL_SOURCE_ERROR;
    } catch (const std::bad_alloc&) {
        data.clear();
        return KOVEL_FAILED;
    }
}

}  // namespace kovel
