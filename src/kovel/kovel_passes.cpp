// The two passes over the source: line reading, comments, labels, the
// directives and the layout of the image; and the dispatch of instruction
// lines through the opcode table.
#include "kovel_passes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "file_read.h"
#include "kovel.h"
#include "kovel_keywords.h"
#include "kovel_lines.h"
#include "kovel_listing.h"
#include "kovel_operands.h"
#include "kovel_pseudo.h"
#include "kovel_scanner.h"
#include "number.h"
#include "text_append.h"

namespace kovel {

namespace {

// Moves the location counter on by `n` bytes. Addresses wrap around; the
// image, which holds every byte from the start on, may not grow past its
// largest size.
[[gnu::cold, gnu::noinline]] void past_limit(assembler& a) {
    if (a.laid_out > a.image_max)
        ERROR(a, "Image too large (more than %lld bytes)", static_cast<long long>(a.image_max));
    // The memory is passed here: the first pass says so once it knows by how much.
    if (!a.passes.complete) a.memory_passed_at = size_t(a.line_text.data() - a.src.data());
    a.layout_limit = a.image_max;
}

void advance(assembler& a, uint32_t n) {
    a.laid_out += n;
    if (a.laid_out > a.layout_limit) past_limit(a);
    a.pc_curr += n;
}

// The bytes from `pc` to the next multiple of `n`.
uint32_t padding(uint32_t pc, uint32_t n) {
    if (n <= 1) return 0;
    const uint32_t rem = (n & (n - 1)) == 0 ? (pc & (n - 1)) : pc % n;
    return rem ? n - rem : 0;
}

void align(assembler& a, uint32_t n) {
    if (const uint32_t pad = padding(a.pc_curr, n)) advance(a, pad);
}

// A message about a line other than the current one (whose text and number
// stay as they were): the line that starts at `line_at`.
template <typename Report>
void report_at_line(assembler& a, uint32_t line_at, Report report) {
    const std::string_view text = a.line_text;
    const int64_t number = a.line_number;
    a.passes.line_at = line_at;
    a.passes.line_pending = true;
    report();
    a.line_text = text;
    a.line_number = number;
}

// Defined below: the warning for the labels that padding leaves behind.
void labels_left_behind(assembler& a, uint32_t pad, const char* what);

// The first pass's alignment of data or an instruction (`what`), which
// names the labels it leaves behind.
void align_laid(assembler& a, uint32_t n, const char* what) {
    if (const uint32_t pad = padding(a.pc_curr, n)) {
        if (a.passes.run_count != 0) labels_left_behind(a, pad, what);
        advance(a, pad);
    }
}

// The write position of pc_curr in the image, when `n` bytes fit there. The
// second pass never writes outside what the first pass counted.
uint8_t* image_at(assembler& a, std::vector<uint8_t>& image, size_t n) {
    uint32_t offset = a.pc_curr - a.pc_base;
    if (size_t(offset) + n > image.size()) return nullptr;
    return image.data() + offset;
}

// The same for the bytes of a directive, noting where it writes first.
uint8_t* data_at(assembler& a, std::vector<uint8_t>& image, size_t n) {
    if (!a.passes.written) {
        a.passes.written = true;
        a.passes.first_write = a.pc_curr;
        a.passes.wrote_words = n == 4;
    }
    return image_at(a, image, n);
}

// How the directives read their values, each an expression whose names
// are terms: .word a number first, else a symbol's name, any value from
// -2^31 to 2^32-1; .half and .align a number that fits 32 signed bits;
// .byte any number, one beyond 32 bits as the nearest bound.
constexpr rsp::value_rules WORD_VALUE{rsp::names_rule::after, 0, false, false, false, true};
constexpr rsp::value_rules NUMBER_VALUE{rsp::names_rule::none, 0, false, false};
constexpr rsp::value_rules BYTE_VALUE{rsp::names_rule::none, 0, false, true};

// What follows a directive's value (from `end` in `text`) is not read.
void after_value(assembler& a, std::string_view text, size_t end) {
    if (end < text.size()) warn_ignored(a, text, end);
}

// `warn`: the pass that writes warns about what follows the number.
uint32_t read_alignment(assembler& a, std::string_view operand, bool warn) {
    const value_read v = evaluate(a, operand, NUMBER_VALUE);
    report_failure(a, v, operand.substr(0, v.end));
    if (!v.found || v.value < 0 || v.value > INT32_MAX) {
        const std::string_view at = skip_space(operand);
        ERROR(a, "Invalid alignment `%.*s'", int(at.size()), at.data());
    }
    if (warn) after_value(a, operand, v.end);
    return uint32_t(v.value);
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

// ---- directives ----------------------------------------------------------------

// A directive's text from its "." and its operand text, right after the keyword.
struct directive_text {
    std::string_view text;
    std::string_view operand;
};

[[noreturn]] void no_value(assembler& a, std::string_view what) {
    ERROR(a, "Unable to generate a value for `%.*s'", int(what.size()), what.data());
}

// ---- lists of values ---------------------------------------------------------------

// Calls `each` with every element of a data directive's list, in order,
// and whether it is the list's only one. A list without a comma (most
// often) is one element, found without a scan.
template <typename Each>
void for_each_element(std::string_view list, Each each) {
    if (list.find(',') == std::string_view::npos) return each(list, true);
    size_t end = list_element_end(list, 0);
    const bool alone = end == list.size();
    for (size_t at = 0;;) {
        each(list.substr(at, end - at), alone);
        if (end == list.size()) return;
        at = end + 1;
        end = list_element_end(list, at);
    }
}

// The number of values in a list. An empty value among several (two commas
// in a row, a comma first or last) is an error; a list of one empty value is
// left to the value's reader.
uint32_t list_size(assembler& a, std::string_view list) {
    uint32_t count = 0, empty = 0;
    for_each_element(list, [&](std::string_view element, bool) {
        ++count;
        if (empty == 0 && skip_space(element).empty()) empty = count;
    });
    if (empty != 0 && count > 1) ERROR(a, "Value %d of the list is empty", int(empty));
    return count;
}

// How a data directive quotes a value it cannot generate: the name looked
// for (.word), or the directive's text (.half, .byte), which in a list of
// several values is the value's own text.
enum class quote : uint8_t { name, text };

// The value of one element of a data directive, read by its rules; none is
// an error quoted as `q` says. `end`: where the value's text ends in the
// element.
value_read element_value(assembler& a, const directive_text& d, std::string_view element, bool alone,
                         const rsp::value_rules& rules, quote q) {
    const value_read v = evaluate(a, element, rules);
    report_failure(a, v, element.substr(0, v.end));
    if (!v.found) no_value(a, q == quote::name ? v.name : alone ? d.text : drop_space_end(skip_space(element)));
    return v;
}

// A value that does not fit `bits` bits, signed or unsigned, is written cut
// to them, with a warning.
int32_t fit(assembler& a, int32_t v, unsigned bits) {
    const int32_t lo = -(int32_t(1) << (bits - 1)), hi = int32_t((uint32_t(1) << bits) - 1);
    if (v > hi || v < lo) {
        const int32_t cut = int32_t(uint32_t(v) << (32 - bits)) >> (32 - bits);
        WARNING(a, "Value truncated to fit (%d => %d)", v, int(cut));
    }
    return v;
}

// The section keywords, .ent and .align lay out nothing and write nothing:
// both passes only align.
template <uint32_t N>
void align_to(assembler& a, const directive_text&) {
    align(a, N);
}
template <uint32_t N>
void align_to(assembler& a, const directive_text& d, std::vector<uint8_t>&) {
    align_to<N>(a, d);
}
void align_as_given(assembler& a, const directive_text& d) { align(a, read_alignment(a, d.operand, false)); }
void align_as_given(assembler& a, const directive_text& d, std::vector<uint8_t>&) {
    align(a, read_alignment(a, d.operand, true));
}

// Lays out `Size` bytes at the next multiple of `Align`.
template <uint32_t Align, uint32_t Size>
void reserve(assembler& a, const directive_text&) {
    align_laid(a, Align, "data");
    advance(a, Size);
}

// Lays out `Size` bytes for every value of the list at the next multiple
// of `Align` (a multiple of `Size`: the values follow each other without
// padding).
template <uint32_t Align, uint32_t Size>
void reserve_list(assembler& a, const directive_text& d) {
    static_assert(Size % Align == 0);
    const uint32_t count = list_size(a, d.operand);
    align_laid(a, Align, "data");
    advance(a, count * Size);  // a line holds fewer than 2^9 values
}

// Writes every value of the list: a word as its 32 bits (-2^31 to 2^32-1),
// a half or a byte cut to its bits (with a warning where it does not fit).
// What follows a value in its element is not read (a warning).
template <unsigned Bits, const rsp::value_rules& Rules, quote Quote>
void write_list(assembler& a, const directive_text& d, std::vector<uint8_t>& image) {
    constexpr uint32_t size = Bits / 8;
    align(a, size);
    for_each_element(d.operand, [&](std::string_view element, bool alone) {
        const value_read v = element_value(a, d, element, alone, Rules, Quote);
        uint32_t bits;
        if constexpr (Bits == 32) {
            if (v.value < INT32_MIN || v.value > int64_t(UINT32_MAX))
                no_value(a, skip_space(element.substr(0, v.end)));
            bits = uint32_t(v.value);
        } else if constexpr (Bits == 16) {
            if (v.value < INT32_MIN || v.value > INT32_MAX) no_value(a, alone ? d.text : drop_space_end(skip_space(element)));
            bits = uint32_t(fit(a, int32_t(v.value), 16));
        } else {
            const int32_t clamped =
                int32_t(v.value < INT32_MIN ? INT32_MIN : v.value > INT32_MAX ? INT32_MAX : v.value);
            bits = uint32_t(fit(a, clamped, 8));
        }
        if (uint8_t* p = data_at(a, image, size)) {
            if constexpr (Bits == 32) rsp::setU32(p, bits);
            if constexpr (Bits == 16) rsp::setU16(p, bits);
            if constexpr (Bits == 8) rsp::setU8(p, bits);
        }
        advance(a, size);
        after_value(a, element, v.end);
    });
}

void write_single(assembler& a, const directive_text& d, std::vector<uint8_t>& image) {
    align(a, 4);
    std::string copy(d.operand);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str() || (errno == ERANGE && std::isinf(v))) no_value(a, d.text);
    if (uint8_t* p = data_at(a, image, 4)) rsp::setU32(p, single_bits(v));
    advance(a, 4);
    after_value(a, d.operand, size_t(end - copy.c_str()));
}

// ---- areas -----------------------------------------------------------------------------

// `.area SIZE` ... `.endarea`: the bytes laid out between them, padding
// included, may not be more than SIZE. Areas nest.
void open_area(assembler& a, const directive_text& d) {
    const value_read v = evaluate(a, d.operand, NUMBER_VALUE);
    report_failure(a, v, d.operand.substr(0, v.end));
    if (!v.found || v.value < 0) {
        const std::string_view at = skip_space(d.operand);
        ERROR(a, "Invalid area size `%.*s'", int(at.size()), at.data());
    }
    a.passes.areas.push_back({a.laid_out, uint64_t(v.value), a.line_number,
                              uint32_t(a.line_text.data() - a.src.data())});
}
void close_area(assembler& a, const directive_text&) {
    pass_record& r = a.passes;
    if (r.areas.empty()) ERROR(a, "`.endarea' without `.area'");
    const open_area_record area = r.areas.back();
    r.areas.pop_back();
    const uint64_t used = a.laid_out - area.start;
    if (used > area.size)
        ERROR(a, "Area of %lld bytes (from line %lld) is over by %lld byte%s", static_cast<long long>(area.size),
              static_cast<long long>(area.line), static_cast<long long>(used - area.size),
              used - area.size == 1 ? "" : "s");
}
void area_written(assembler&, const directive_text&, std::vector<uint8_t>&) {}

// ---- names ---------------------------------------------------------------------------

// `.equ NAME, value` and `.set NAME, value`, in either pass.
template <definition_kind Kind>
void define_named(assembler& a, const directive_text& d) {
    const std::string_view operand = skip_space(d.operand);
    const size_t comma = operand.find(',');
    if (comma == std::string_view::npos) {
        if constexpr (Kind == definition_kind::set) {
            // GNU as's options of the assembler that say what this one
            // always does: nothing reordered, `at' never used.
            const std::string_view option = drop_space_end(operand);
            if (option == "noreorder" || option == "noat" || option == "at") return;
            if (option == "reorder")
                ERROR(a, "`.set reorder' is not read: instructions are never reordered here, nor delay slots filled");
        }
        const char* keyword = Kind == definition_kind::set ? ".set" : ".equ";
        ERROR(a, "Syntax error: `%s' takes a name and a value (`%s NAME, value')", keyword, keyword);
    }
    define_name(a, Kind, drop_space_end(operand.substr(0, comma)), operand.substr(comma + 1));
}
template <definition_kind Kind>
void define_named(assembler& a, const directive_text& d, std::vector<uint8_t>&) {
    define_named<Kind>(a, d);
}
// `NAME = value`: the whole text.
void assign(assembler& a, const directive_text& d) {
    std::string_view name, value;
    if (split_assignment(d.text, name, value)) define_name(a, definition_kind::assign, name, value);
}
void assign(assembler& a, const directive_text& d, std::vector<uint8_t>&) { assign(a, d); }

// ---- space, fill, text and origin --------------------------------------------------

// How the counts, sizes and addresses of these directives are read: any
// value of 64 bits (the layout checks what it can take).
constexpr rsp::value_rules COUNT_VALUE{rsp::names_rule::none, 0, false, false, false, false, true};

// The operands of a directive, split at the commas outside parentheses:
// at most `N`; a missing one is empty. False when there are more.
template <size_t N>
bool split_operands(std::string_view list, std::string_view (&out)[N], size_t& count) {
    count = 0;
    for (std::string_view& o : out) o = {};
    if (skip_space(list).empty()) return true;
    size_t at = 0;
    for (;;) {
        const size_t end = list_element_end(list, at);
        if (count == N) return false;
        out[count++] = drop_space_end(skip_space(list.substr(at, end - at)));
        if (end == list.size()) return true;
        at = end + 1;
    }
}

// A count, size or address: a value the first pass knows (numbers,
// constants, labels above), `what` naming it in the message when it is
// none or negative. `warn`: the pass that writes warns about text after it.
uint64_t layout_value(assembler& a, std::string_view text, const char* what, bool warn) {
    const value_read v = evaluate(a, text, COUNT_VALUE);
    report_failure(a, v, text.substr(0, v.end));
    if (!v.found || v.value < 0)
        ERROR(a, "Invalid %s `%.*s'", what, int(text.size()), text.data());
    if (warn) after_value(a, text, v.end);
    return uint64_t(v.value);
}

// Lays out `n` bytes, any number of them (advance takes fewer at once).
void advance_by(assembler& a, uint64_t n) {
    if (n > a.image_max) ERROR(a, "Image too large (more than %lld bytes)", static_cast<long long>(a.image_max));
    while (n > 0) {
        const uint32_t step = uint32_t(std::min<uint64_t>(n, uint64_t(1) << 30));
        advance(a, step);
        n -= step;
    }
}

// `n` bytes of `fill` from the current address, laid out.
void write_fill(assembler& a, std::vector<uint8_t>& image, uint64_t n, uint8_t fill) {
    if (n == 0) return;
    if (uint8_t* p = n <= image.size() ? data_at(a, image, size_t(n)) : nullptr) std::memset(p, fill, size_t(n));
    advance_by(a, n);
}

// The fill byte of .space and .org: 0 when absent, else a value cut to 8
// bits (with the truncation warning).
uint8_t fill_byte(assembler& a, std::string_view text) {
    if (text.empty()) return 0;
    const value_read v = evaluate(a, text, BYTE_VALUE);
    report_failure(a, v, text.substr(0, v.end));
    if (!v.found) no_value(a, text);
    after_value(a, text, v.end);
    const int32_t clamped = int32_t(v.value < INT32_MIN ? INT32_MIN : v.value > INT32_MAX ? INT32_MAX : v.value);
    return uint8_t(fit(a, clamped, 8));
}

// .space N[, fill] and .skip: N bytes of the fill byte.
template <bool Second>
void space(assembler& a, const directive_text& d, std::vector<uint8_t>* image) {
    std::string_view op[2];
    size_t count;
    if (!split_operands(d.operand, op, count) || count == 0)
        ERROR(a, "Syntax error: `%.*s' takes a size and perhaps a fill byte", int(d.text.size() - d.operand.size()),
              d.text.data());
    const uint64_t n = layout_value(a, op[0], "size", Second);
    if constexpr (Second)
        write_fill(a, *image, n, fill_byte(a, op[1]));
    else
        advance_by(a, n);
}
void space_first(assembler& a, const directive_text& d) { space<false>(a, d, nullptr); }
void space_second(assembler& a, const directive_text& d, std::vector<uint8_t>& image) { space<true>(a, d, &image); }

// .fill count[, size[, value]]: `count` times `size` bytes (1 when absent,
// at most 8) of `value` (0 when absent), most significant first; of a size
// above 4, the bytes above the value's 32 bits are 0.
template <bool Second>
void fill(assembler& a, const directive_text& d, std::vector<uint8_t>* image) {
    std::string_view op[3];
    size_t count;
    if (!split_operands(d.operand, op, count) || count == 0)
        ERROR(a, "Syntax error: `.fill' takes a count, perhaps a size and a value");
    const uint64_t n = layout_value(a, op[0], "count", Second);
    const uint64_t size = op[1].empty() ? 1 : layout_value(a, op[1], "fill size", Second);
    if (size > 8) ERROR(a, "Invalid fill size `%.*s' (at most 8)", int(op[1].size()), op[1].data());
    if (size != 0 && n > a.image_max / size)
        ERROR(a, "Image too large (more than %lld bytes)", static_cast<long long>(a.image_max));
    if constexpr (!Second) {
        advance_by(a, n * size);
    } else {
        uint32_t bits = 0;
        if (!op[2].empty()) {
            const value_read v = evaluate(a, op[2], WORD_VALUE);
            report_failure(a, v, op[2].substr(0, v.end));
            if (!v.found || v.value < INT32_MIN || v.value > int64_t(UINT32_MAX)) no_value(a, op[2]);
            after_value(a, op[2], v.end);
            // A size of 0 writes nothing of the value.
            bits = size >= 4    ? uint32_t(v.value)
                   : size == 0 ? 0
                               : uint32_t(fit(a, int32_t(v.value), unsigned(8 * size)));
        }
        uint8_t unit[8] = {};
        for (uint64_t i = 0; i < size; ++i) {
            const uint64_t shift = 8 * (size - 1 - i);  // of the value's bytes, most significant first
            unit[i] = shift >= 32 ? 0 : uint8_t(bits >> shift);
        }
        for (uint64_t k = 0; k < n && size != 0; ++k) {
            if (uint8_t* p = data_at(a, *image, size_t(size))) std::memcpy(p, unit, size_t(size));
            advance(a, uint32_t(size));
        }
    }
}
void fill_first(assembler& a, const directive_text& d) { fill<false>(a, d, nullptr); }
void fill_second(assembler& a, const directive_text& d, std::vector<uint8_t>& image) { fill<true>(a, d, &image); }

// The characters of the strings of .ascii and .asciiz: string literals
// with C's escapes, separated by commas; `each` gets every byte, and each
// string's end (a NUL for .asciiz) as -1.
template <typename Each>
void for_each_string_byte(assembler& a, std::string_view list, Each each) {
    size_t i = 0;
    const auto blanks = [&] {
        while (i < list.size() && is_c_space(list[i])) ++i;
    };
    for (blanks();;) {
        if (i >= list.size()) ERROR(a, "Syntax error: a string in double quotes is missing");
        if (list[i] != '"')
            ERROR(a, "Syntax error: a string in double quotes is missing at `%.*s'", int(list.size() - i),
                  list.data() + i);
        const size_t open = i++;
        for (;;) {
            if (i >= list.size())
                ERROR(a, "Missing terminating `%c' of `%.*s'", '"', int(list.size() - open), list.data() + open);
            const char c = list[i++];
            if (c == '"') break;
            if (c != '\\') {
                each(int(uint8_t(c)));
                continue;
            }
            if (i >= list.size())
                ERROR(a, "Missing terminating `%c' of `%.*s'", '"', int(list.size() - open), list.data() + open);
            const char e = list[i++];
            switch (e) {
                case 'n': each('\n'); break;
                case 't': each('\t'); break;
                case 'r': each('\r'); break;
                case 'a': each('\a'); break;
                case 'b': each('\b'); break;
                case 'f': each('\f'); break;
                case 'v': each('\v'); break;
                case '\\':
                case '"':
                case '\'': each(int(uint8_t(e))); break;
                case 'x': {
                    unsigned v = 0, digits = 0;
                    while (digits < 2 && i < list.size() && DIGITS.value[uint8_t(list[i])] < 16)
                        v = v * 16 + DIGITS.value[uint8_t(list[i++])], ++digits;
                    if (digits == 0) ERROR(a, "Escape `%cx' without a hexadecimal digit", '\\');
                    each(int(v));
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unsigned v = unsigned(e - '0'), digits = 1;
                        while (digits < 3 && i < list.size() && list[i] >= '0' && list[i] <= '7')
                            v = v * 8 + unsigned(list[i++] - '0'), ++digits;
                        if (v > 255) ERROR(a, "Escape `%c%o' does not fit a byte", '\\', v);
                        each(int(v));
                        break;
                    }
                    ERROR(a, "Unknown escape `%c%c' in a string", '\\', e);
            }
        }
        each(-1);
        blanks();
        if (i >= list.size()) return;
        if (list[i] != ',')
            ERROR(a, "Syntax error: `,' or the end of the line expected at `%.*s'", int(list.size() - i),
                  list.data() + i);
        ++i;
        blanks();
    }
}

// .ascii "text"[, "text" ...] and .asciiz: the bytes of the strings, and
// with .asciiz a NUL after each.
template <bool Zero>
void text_first(assembler& a, const directive_text& d) {
    uint64_t n = 0;
    for_each_string_byte(a, d.operand, [&](int c) { n += c >= 0 || Zero; });
    advance_by(a, n);
}
template <bool Zero>
void text_second(assembler& a, const directive_text& d, std::vector<uint8_t>& image) {
    for_each_string_byte(a, d.operand, [&](int c) {
        if (c < 0 && !Zero) return;
        if (uint8_t* p = data_at(a, image, 1)) *p = uint8_t(c < 0 ? 0 : c);
        advance(a, 1);
    });
}

}  // namespace

// A file of .incbin or .include is looked for by its name as written when
// that is absolute, else in the directory of `base` (the file being read)
// and then in each -I directory.
std::string included_path(const assembler& a, const std::string& base, const std::string& name, int& error) {
    if (!name.empty() && name[0] == '/') return name;
    std::vector<std::string> tries;
    const size_t slash = base.rfind('/');
    tries.push_back(slash == std::string::npos ? name : base.substr(0, slash + 1) + name);
    for (const std::string& dir : a.include_dirs) tries.push_back(dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name);
    error = ENOENT;
    for (const std::string& path : tries) {
        input_file f;
        int e = 0;
        if (f.open(path, e)) return path;
        if (e != ENOENT) {
            error = e;
            return path;
        }
    }
    return {};
}

namespace {

// .incbin "file"[, skip[, count]]: the bytes of a file, from `skip` on
// (0 when absent), `count` of them (the rest when absent); the first pass
// reads it, the second writes what it read.
void include_binary(assembler& a, const directive_text& d) {
    // The name: the first string of the operand.
    std::string name;
    size_t strings = 0;
    for_each_string_byte(a, d.operand.substr(0, list_element_end(d.operand, 0)), [&](int c) {
        if (c < 0) ++strings;
        else name += char(c);
    });
    std::string_view op[3];
    size_t count;
    if (!split_operands(d.operand, op, count) || count == 0 || strings != 1)
        ERROR(a, "Syntax error: `.incbin' takes a file name in double quotes, perhaps a skip and a count");
    const uint64_t skip = op[1].empty() ? 0 : layout_value(a, op[1], "skip", false);
    int error = 0;
    const std::string path = included_path(a, reading_path(a), name, error);
    input_file f;
    std::string bytes;
    if (path.empty() || !f.open(path, error))
        ERROR(a, "Cannot read `%s': %s", name.c_str(), std::strerror(error ? error : EIO));
    // A pipe or a device could keep the assembly waiting, or never end.
    if (!f.is_regular()) ERROR(a, "Cannot read `%s': not a regular file", name.c_str());
    if (!f.read_rest(bytes, error, input_file::ANY_LINE, a.image_max + 1))
        ERROR(a, "Cannot read `%s': %s", name.c_str(), std::strerror(error ? error : EIO));
    const uint64_t size = bytes.size();
    const uint64_t take = op[2].empty() ? (skip <= size ? size - skip : 0) : layout_value(a, op[2], "count", false);
    if (skip > size || take > size - skip)
        ERROR(a, "`.incbin' of `%s' asks for bytes %llu to %llu, but the file has %llu", name.c_str(),
              static_cast<unsigned long long>(skip), static_cast<unsigned long long>(skip + take),
              static_cast<unsigned long long>(size));
    a.binaries.push_back(bytes.substr(size_t(skip), size_t(take)));
    advance_by(a, take);
}
void write_binary(assembler& a, const directive_text&, std::vector<uint8_t>& image) {
    if (a.next_binary >= a.binaries.size()) return;
    const std::string& bytes = a.binaries[a.next_binary++];
    if (bytes.empty()) return;
    if (uint8_t* p = data_at(a, image, bytes.size())) std::memcpy(p, bytes.data(), bytes.size());
    advance_by(a, bytes.size());
}

// .org address[, fill]: on to the address (never back), the bytes between
// of the fill byte.
template <bool Second>
void origin(assembler& a, const directive_text& d, std::vector<uint8_t>* image) {
    std::string_view op[2];
    size_t count;
    if (!split_operands(d.operand, op, count) || count == 0)
        ERROR(a, "Syntax error: `.org' takes an address and perhaps a fill byte");
    const uint64_t to = layout_value(a, op[0], "address", Second);
    const uint64_t here = uint64_t(a.pc_base) + a.laid_out;
    if (to < here)
        ERROR(a, "`.org' to 0x%llx is below the current address 0x%llx", static_cast<unsigned long long>(to),
              static_cast<unsigned long long>(here));
    if constexpr (Second)
        write_fill(a, *image, to - here, fill_byte(a, op[1]));
    else
        advance_by(a, to - here);
}
void origin_first(assembler& a, const directive_text& d) { origin<false>(a, d, nullptr); }
void origin_second(assembler& a, const directive_text& d, std::vector<uint8_t>& image) {
    origin<true>(a, d, &image);
}

// What each pass does with a directive. No directive switches sections or
// reserves space.
struct directive {
    std::string_view keyword;
    void (*first)(assembler& a, const directive_text& d);
    void (*second)(assembler& a, const directive_text& d, std::vector<uint8_t>& image);
    bool defines_name = false;  // it sets a constant or a register name
};

// Tried in this order; a keyword matches when the text begins with it
// (".word5" is a .word, ".entry" an .ent).
constexpr directive DIRECTIVES[] = {
    {".ent", align_to<4>, align_to<4>},
    {".section", align_to<16>, align_to<16>},
    {".data", align_to<16>, align_to<16>},
    {".text", align_to<16>, align_to<16>},
    {".rodata", align_to<16>, align_to<16>},
    {".bss", align_to<16>, align_to<16>},
    {".align", align_as_given, align_as_given},
    {".word", reserve_list<4, 4>, write_list<32, WORD_VALUE, quote::name>},
    {".single", reserve<4, 4>, write_single},
    {".half", reserve_list<2, 2>, write_list<16, NUMBER_VALUE, quote::text>},
    {".byte", reserve_list<1, 1>, write_list<8, BYTE_VALUE, quote::text>},
    {".space", space_first, space_second},
    {".skip", space_first, space_second},
    {".fill", fill_first, fill_second},
    {".asciiz", text_first<true>, text_second<true>},
    {".ascii", text_first<false>, text_second<false>},
    {".org", origin_first, origin_second},
    {".incbin", include_binary, write_binary},
    {".area", open_area, area_written},
    {".endarea", close_area, area_written},
    {".equ", define_named<definition_kind::equ>, define_named<definition_kind::equ>, true},
    {".set", define_named<definition_kind::set>, define_named<definition_kind::set>, true},
    // `NAME = value`, found by its "=" (no keyword: the text is the whole line's)
    {"", assign, assign, true},
};
static_assert(std::size(DIRECTIVES) <= 0xFF - LAID_DIRECTIVE);
constexpr uint8_t ASSIGNMENT = uint8_t(std::size(DIRECTIVES) - 1);

// The keywords by their second character (the first is always "."): for
// each character, the keywords that have it there, one bit each.
struct directive_index {
    uint32_t by_second[256] = {};
};
constexpr directive_index DIRECTIVE_INDEX = [] {
    directive_index t;
    for (size_t k = 0; k < std::size(DIRECTIVES); ++k)
        if (DIRECTIVES[k].keyword.size() >= 2) t.by_second[uint8_t(DIRECTIVES[k].keyword[1])] |= uint32_t(1u) << k;
    return t;
}();
static_assert(std::size(DIRECTIVES) <= 32);

// The number of the first keyword that `text` begins with, or -1. Only the
// keywords whose second character is the text's are compared, in the
// table's order.
int find_directive(std::string_view text) {
    if (text.size() < 2) return -1;
    for (unsigned m = DIRECTIVE_INDEX.by_second[uint8_t(text[1])]; m != 0; m &= m - 1) {
        const int k = __builtin_ctz(m);
        if (text.substr(0, DIRECTIVES[k].keyword.size()) == DIRECTIVES[k].keyword) return k;
    }
    return -1;
}

directive_text split_directive(std::string_view text, int k) {
    return {text, text.substr(DIRECTIVES[k].keyword.size())};
}

// The opcode table row of an instruction text (of the current pass's source,
// beginning with no white space), or none; its operand text goes to
// `operands`.
[[gnu::always_inline]] inline const opdesc* find_instruction(const assembler& a, std::string_view text,
                                                           std::string_view& operands) {
    const instruction_text split = split_instruction(a.src, text);
    if (split.mnemonic.empty() || split.mnemonic.size() > PACKED_MAX) return nullptr;
    operands = split.operands;
    return find_mnemonic_packed(split.key, split.mnemonic.size());
}

// The same for a pseudo-instruction.
const opdesc* find_pseudo_instruction(const assembler& a, std::string_view text, std::string_view& operands) {
    const instruction_text split = split_instruction(a.src, text);
    if (split.mnemonic.empty() || split.mnemonic.size() > PACKED_MAX) return nullptr;
    operands = split.operands;
    return find_pseudo(split.key, split.mnemonic.size());
}

// Where `part` (a piece of the current line) lies in the source.
laid_text laid_at(const assembler& a, std::string_view part, uint8_t row) {
    return laid_text(uint32_t(part.data() - a.src.data()), part.size(), size_t(part.data() - a.line_text.data()), row);
}

// The most texts reserved at once (64 MiB of address space).
constexpr size_t LAID_RESERVE_MAX = (size_t(64) << 20) / sizeof(laid_text);

// The labels that the first pass defined, found again in the source: from
// the text at `from` in the line that starts at `line_at` on, each label's
// name and the start of its line go to `each`, in the order the first pass
// defined them, until `each` returns false. The texts are classified as
// lay_text classifies them (after a first pass every text is one it laid
// out or a label).
template <typename Each>
void walk_labels(const assembler& a, size_t index, size_t line_at, size_t from, Each each) {
    if (a.structure) [[unlikely]] {
        // Labels in macros and included files are not read again: the first pass noted where each stands.
        for (size_t i = index; i < noted_labels(a); ++i) {
            std::string_view name;
            size_t at;
            noted_label(a, i, name, at);
            if (!each(name, at)) return;
        }
        return;
    }
    const std::string_view src = a.src;
    const std::vector<skipped_lines>& skipped = a.passes.skipped;
    size_t next_skip = 0;
    while (line_at < src.size()) {
        // The lines a false condition left out define no label.
        while (next_skip < skipped.size() && skipped[next_skip].to <= line_at) ++next_skip;
        if (next_skip < skipped.size() && skipped[next_skip].from <= line_at) {
            line_at = from = skipped[next_skip].to;
            continue;
        }
        std::string_view line;
        size_t raw_size, next;
        prepare_line(src, line_at, line, raw_size, next);
        std::string_view text = skip_space(line.substr(std::min(from - line_at, line.size())));
        while (!text.empty()) {
            std::string_view operands;
            std::string_view name, value;
            if (text[0] == '.' || find_instruction(a, text, operands) || split_assignment(text, name, value)) break;
            const size_t colon = text.find(':');
            if (colon == std::string_view::npos) {
                if (find_pseudo_instruction(a, text, operands)) break;
                return;
            }
            if (!each(text.substr(0, colon), line_at)) return;
            text = skip_space(text.substr(colon + 1));
        }
        line_at = from = next;
    }
}

// The labels defined since the last text was laid out stand before the
// text now being laid out, which `pad` bytes of padding move on: each gets
// a warning on its own line with both addresses (it keeps its own).
[[gnu::cold, gnu::noinline]] void labels_left_behind(assembler& a, uint32_t pad, const char* what) {
    pass_record& r = a.passes;
    const size_t count = r.run_laid == r.laid.size() ? r.run_count : 0;
    r.run_count = 0;
    if (count == 0) return;
    size_t seen = 0;
    walk_labels(a, r.labels - count, r.run_line_at, r.run_name_at, [&](std::string_view name, size_t line_at) {
        report_at_line(a, uint32_t(line_at), [&] {
            WARNING(a, "Label `%.*s' stays at 0x%x, but the %s after it is aligned to 0x%x", int(name.size()),
                    name.data(), unsigned(a.pc_curr), what, unsigned(a.pc_curr + pad));
        });
        return ++seen < count;
    });
}

// A name that two labels of the source take: an error on the line of the
// second, which names the line of the first.
[[gnu::cold, gnu::noinline]] void repeated_label(assembler& a, const symbol_list::name_repeat& repeat) {
    const uint32_t first = a.passes.first_label;
    size_t at = first, first_line_at = 0, later_line_at = 0;
    std::string_view later;
    label_records records(a);
    walk_labels(a, 0, 0, 0, [&](std::string_view name, size_t line_at) {
        if (!records.has_record(name)) return true;
        if (at == repeat.earlier) first_line_at = line_at;
        if (at == repeat.later) {
            later = name;
            later_line_at = line_at;
        }
        return ++at <= repeat.later;
    });
    const long long first_line = a.structure ? structured_line_number(a, first_line_at)
                                             : 1 + std::count(a.src.data(), a.src.data() + first_line_at, '\n');
    report_at_line(a, uint32_t(later_line_at), [&] {
        ERROR(a, "Label `%.*s' already defined on line %lld", int(later.size()), later.data(), first_line);
    });
}

// The end of the first pass for its labels: a name that two of them take
// is an error; the local labels are sorted out.
[[gnu::noinline]] void labels_checked(assembler& a) {
    const symbol_list::name_repeat repeat = a.symbols.first_repeat();
    if (repeat.later != 0) repeated_label(a, repeat);
    if (a.locals && a.locals->first_label == a.passes.first_label) local_labels_laid(a);
}

// A text that is no instruction and no directive: a label, which takes the
// current address; what follows its ":" is returned, a text of its own.
[[gnu::noinline]] std::string_view define_label(assembler& a, std::string_view text, size_t colon) {
    if (colon == std::string_view::npos) ERROR(a, "Unrecognized line\n");
    // (The ":" stands in the text: no bounds to check.)
    std::string_view name(text.data(), colon);
    if (name.empty()) ERROR(a, "Empty label");
    if (name.size() > SYM_NAME_MAX)
        ERROR(a, "Label name `%.*s' is longer than %d characters", int(name.size()), name.data(),
              int(SYM_NAME_MAX));
    if (name == a.symbols.head()->name)
        ERROR(a, "Label `%.*s' would never be found: the name is the start address's", int(name.size()),
              name.data());
    if (!a.constants.empty()) [[unlikely]] {
        if (const named_value* c = a.constants.find(name); c && c->set) {
            if (c->predefined) ERROR(a, "Name `%.*s' already defined with -D", int(name.size()), name.data());
            ERROR(a, "Name `%.*s' already defined on line %lld as a constant", int(name.size()), name.data(),
                  static_cast<long long>(c->line));
        }
    }
    // A local label's name starts with a digit or "@" (one compare for both).
    static_assert('@' - '0' == 16);
    if (uint8_t(name[0] - '0') > 16 || !define_local_label(a, name)) [[likely]]
        a.symbols.sym_add(name, a.pc_curr);
    pass_record& r = a.passes;
    if (r.run_count == 0 || r.run_laid != r.laid.size()) {
        r.run_count = 0;
        r.run_laid = r.laid.size();
        r.run_name_at = uint32_t(name.data() - a.src.data());
        r.run_line_at = uint32_t(a.line_text.data() - a.src.data());
    }
    ++r.run_count;
    ++r.labels;
    if (a.structure) [[unlikely]]
        note_label(a, uint32_t(name.data() - a.src.data()), name.size(), uint32_t(a.line_text.data() - a.src.data()));
    return skip_space(std::string_view(text.data() + colon + 1, text.size() - colon - 1));
}

// One prepared text of the first pass: an instruction (its first word is a
// mnemonic) or a directive is laid out and recorded for the second pass; a
// label takes the current address, and what follows its ":" is a text of
// its own; anything else is an unrecognised line.
// A definition of a name lays out nothing, so it does not part the labels
// before it from the text after them.
[[gnu::noinline]] void lay_definition(assembler& a, std::string_view text, uint8_t k) {
    pass_record& r = a.passes;
    const bool in_run = r.run_count != 0 && r.run_laid == r.laid.size();
    r.laid.push_back(laid_at(a, text, uint8_t(LAID_DIRECTIVE + k)));
    if (in_run) ++r.run_laid;
}

// `NAME = value`, defined and laid out; false for any other text.
[[gnu::cold, gnu::noinline]] bool lay_assignment(assembler& a, std::string_view text) {
    std::string_view name, value;
    if (!split_assignment(text, name, value)) return false;
    assign(a, {text, text});
    lay_definition(a, text, ASSIGNMENT);
    return true;
}

// A pseudo-instruction's line (its first word a pseudo-instruction's
// mnemonic), laid out as a text for each of its words; false for any
// other text.
[[gnu::cold, gnu::noinline]] bool lay_pseudo_line(assembler& a, std::string_view text) {
    std::string_view operands;
    const opdesc* row = find_pseudo_instruction(a, text, operands);
    if (!row) return false;
    align_laid(a, 4, "instruction");
    uint8_t rows[2];
    const int n = lay_pseudo(a, *row, operands, rows);
    for (int i = 0; i < n; ++i) {
        a.passes.laid.push_back(laid_at(a, operands, rows[i]));
        advance(a, 4);
    }
    return true;
}

void lay_text(assembler& a, std::string_view text) {
    for (;;) {
        std::string_view operands;
        if (const opdesc* row = find_instruction(a, text, operands)) {
            align_laid(a, 4, "instruction");
            a.passes.laid.push_back(laid_at(a, operands, opdesc_index(row)));
            advance(a, 4);
            return;
        }
        if (text[0] == '.') {
            const int k = find_directive(text);
            if (k < 0) {
                if (conditional_line(a, text) || structure_line(a, text) || lay_assignment(a, text)) return;
                ERROR(a, "Unrecognized line\n");
            }
            DIRECTIVES[k].first(a, split_directive(text, k));
            if (DIRECTIVES[k].defines_name) return lay_definition(a, text, uint8_t(k));
            a.passes.laid.push_back(laid_at(a, text, uint8_t(LAID_DIRECTIVE + k)));
            return;
        }
        if (a.structure && macro_call(a, text)) return;
        // A text without ":" may be a pseudo-instruction or an assignment.
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos && (lay_pseudo_line(a, text) || lay_assignment(a, text))) return;
        text = define_label(a, text, colon);
        if (text.empty()) return;
    }
}

// The constants join the symbols for the symbol file, each with the value
// it was set to last (hiding a symbol of its name, as in the source); a
// value that the file's 32 bits cannot hold is left out, with a warning.
// Register names are no addresses and stay out.
void add_constant_symbols(assembler& a) {
    for (const named_value& c : a.constants.entries()) {
        if (c.is_register) continue;
        if (c.value < INT32_MIN || c.value > int64_t(UINT32_MAX)) {
            report_at_line(a, c.line_at, [&] {
                WARNING(a, "Constant `%.*s' (%lld) is not written to the symbol file: it does not fit 32 bits",
                        int(c.name.size()), c.name.data(), static_cast<long long>(c.value));
            });
            continue;
        }
        a.symbols.sym_add(c.name, uint32_t(uint64_t(c.value)));
    }
}

// The first letters of the C preprocessor's directives (1), and what
// follows the "#" of a line marker (2 for a blank, which needs a digit
// after it: "# 12", not "# a comment").
struct preprocessor_starts {
    uint8_t at[256] = {};
    constexpr preprocessor_starts() {
        for (char c : {'i', 'd', 'u', 'e', 'l'}) at[uint8_t(c)] = 1;
        at[uint8_t(' ')] = 2;
    }
};
constexpr preprocessor_starts PREPROCESSOR_START;

// A line that the C preprocessor would read ("#define", "#if", ...) is a
// comment here, which drops what it says: a warning names the directive
// and what does its job in this assembler. `at` is where its "#" stands.
[[gnu::cold, gnu::noinline]] void preprocessor_line(assembler& a, size_t at) {
    static constexpr struct {
        std::string_view word;
        const char* instead;
    } WORDS[] = {
        {"include", "kovel's include is `.include'"},
        {"define", "define a constant with `=', `.equ' or `.set'"},
        {"undef", "`.set' sets a constant again"},
        {"ifdef", "kovel's conditional is `.ifdef'"},
        {"ifndef", "kovel's conditional is `.ifndef'"},
        {"if", "kovel's conditional is `.if'"},
        {"elif", "kovel's conditional is `.elseif'"},
        {"else", "kovel's conditional is `.else'"},
        {"endif", "kovel's conditional is `.endif'"},
    };
    // The directive follows the "#" at once: "# if the queue is full" is prose.
    const size_t i = at + 1;
    size_t end = i;
    while (end < a.src.size() && ((a.src[end] >= 'a' && a.src[end] <= 'z'))) ++end;
    const std::string_view word = a.src.substr(i, end - i);
    if (end < a.src.size() && (std::isalnum(static_cast<unsigned char>(a.src[end])) || a.src[end] == '_')) return;  // "#defines": a comment
    for (const auto& w : WORDS) {
        if (word != w.word) continue;
        const std::string_view text = a.line_text;
        size_t line_end = a.src.find('\n', at);
        if (line_end == std::string_view::npos) line_end = a.src.size();
        a.line_text = drop_space_end(a.src.substr(size_t(text.data() - a.src.data()),
                                                  line_end - size_t(text.data() - a.src.data())));
        WARNING(a, "C preprocessor line `#%.*s' is read as a comment: %s", int(word.size()), word.data(),
                w.instead);
        a.line_text = text;
        return;
    }
}

// A comment line that may be a line marker or a C preprocessor line.
[[gnu::cold, gnu::noinline]] void hash_line(assembler& a, size_t at) {
    const char c = a.src[at + 1];
    if ((c == ' ' || c == 'l') && line_marker(a, at)) return;
    if (a.passes.active) preprocessor_line(a, at);
}

}  // namespace

namespace {

// The labels of a plain source that the first pass defined, in order, each
// with the number of texts laid out before it: the texts of the lines
// above its line (a text on its own line follows it).
template <typename Each>
void walk_labels_laid(const assembler& a, Each each) {
    const std::vector<laid_text>& laid = a.passes.laid;
    size_t before = 0;
    walk_labels(a, 0, 0, 0, [&](std::string_view name, size_t line_at) {
        while (before < laid.size() && laid[before].line_start() < line_at) ++before;
        return each(name, line_at, before);
    });
}

}  // namespace

[[gnu::noinline]] void labels_so_far(const assembler& a, std::vector<label_place>& out) {
    if (a.passes.labels == 0) return;
    walk_labels_laid(a, [&](std::string_view name, size_t line_at, size_t before) {
        out.push_back({uint32_t(name.data() - a.src.data()), uint32_t(name.size()), uint32_t(line_at), uint32_t(before)});
        return out.size() < a.passes.labels;
    });
}

int64_t first_pass(assembler& a) {
    structure_begin_pass(a);
    a.src_pos = 0;
    a.read_end = source_size(a);
    a.pc_curr = a.pc_base;
    a.laid_out = 0;
    a.line_number = 0;
    pass_record& r = a.passes;
    r.complete = false;
    r.laid.clear();
    r.labels = 0;
    r.run_count = r.run_laid = 0;
    r.first_label = uint32_t(a.symbols.size());
    a.symbols.watch_repeats(r.first_label);
    a.constants.begin_pass();
    r.line_pending = false;
    r.counted_at = 0;
    r.counted_line = 1;
    // Room for as many texts as the source can hold (each takes a character
    // and a line end), up to a bound: only the pages that the texts fill are
    // ever touched, and none is copied as the list grows.
    r.laid.reserve(std::min(a.src.size() / 2 + 1, LAID_RESERVE_MAX));
    r.areas.clear();
    a.layout_limit = a.memory_size != 0 ? std::min(a.memory_size, a.image_max) : a.image_max;
    a.memory_passed_at = SIZE_MAX;
    r.conditions.clear();
    r.conditions_base = 0;
    r.skipped.clear();
    a.binaries.clear();
    r.active = true;
    std::string_view text;
    for (;;) {
        if (!next_line(a, text)) {
            // The end of a macro expansion, a repetition or an included file: the text around it goes on.
            if (a.structure && end_of_text(a)) continue;
            break;
        }
        if (text.empty()) {
            const size_t at = size_t(a.line_text.data() - a.src.data()) + a.line_text.size();
            // Only a letter of the directives' first ones right after the "#" may start one, or a
            // line marker's blank and digit.
            if (at + 1 < a.src.size() && a.src[at] == '#') {
                const uint8_t k = PREPROCESSOR_START.at[uint8_t(a.src[at + 1])];
                if (k != 0 && (k == 1 || (at + 2 < a.src.size() && a.src[at + 2] >= '0' && a.src[at + 2] <= '9')))
                    [[unlikely]]
                    hash_line(a, at);
            }
            continue;
        }
        if (r.active) [[likely]]
            lay_text(a, text);
        else if (text[0] == '.')
            conditional_line(a, text);
    }
    conditionals_closed(a);
    if (!r.areas.empty()) {
        const open_area_record area = r.areas.back();
        report_at_line(a, area.line_at, [&] { ERROR(a, "`.area' without `.endarea'"); });
    }
    if (a.memory_passed_at != SIZE_MAX) {
        report_at_line(a, uint32_t(a.memory_passed_at), [&] {
            const uint64_t over = a.laid_out - a.memory_size;
            ERROR(a, "Image of %lld bytes is larger than the memory (-m %lld) by %lld byte%s",
                  static_cast<long long>(a.laid_out), static_cast<long long>(a.memory_size),
                  static_cast<long long>(over), over == 1 ? "" : "s");
        });
    }
    if (r.labels != 0) labels_checked(a);
    r.complete = true;
    r.laid_total = a.laid_out;
    return int64_t(a.laid_out);
}

// The same texts in the same order, each classified already, so no line is
// read or split again.
int64_t second_pass(assembler& a, std::vector<uint8_t>& image) {
    pass_record& r = a.passes;
    if (!r.complete) return -1;
    a.constants.begin_pass();
    a.next_binary = 0;
    a.pc_curr = a.pc_base;
    a.laid_out = 0;
    r.counted_at = 0;
    r.counted_line = 1;
    if (r.keep_extents) {
        r.extents.clear();
        r.extents.reserve(r.laid.size());
    }
    for (const laid_text& t : r.laid) {
        r.line_pending = true;
        r.line_at = t.line_start();
        r.text_index = size_t(&t - r.laid.data());
        const std::string_view text = a.src.substr(t.text_at, t.length());
        if (t.row() < LAID_DIRECTIVE) {
            align(a, 4);
            const uint32_t word = encode(a, *opdesc_at(t.row()), text);
            if (uint8_t* p = image_at(a, image, 4)) rsp::setU32(p, word);
            advance(a, 4);
        } else {
            const int k = t.row() - LAID_DIRECTIVE;
            r.written = false;
            DIRECTIVES[k].second(a, split_directive(text, k), image);
        }
        if (r.keep_extents) [[unlikely]]
            r.extents.push_back({t.row() < LAID_DIRECTIVE ? a.pc_curr - 4 : r.written ? r.first_write : a.pc_curr,
                                 a.pc_curr, t.row() < LAID_DIRECTIVE || (r.written && r.wrote_words)});
    }
    r.line_pending = false;
    return int64_t(a.laid_out);
}

void ordinary_label_places(const assembler& a, std::vector<uint32_t>& out) {
    out.clear();
    if (a.structure) {
        for (size_t i = 0; i < noted_labels(a); ++i) {
            std::string_view name;
            size_t line_at;
            noted_label(a, i, name, line_at);
            if (!local_label_name(name)) out.push_back(uint32_t(noted_label_laid(a, i)));
        }
        return;
    }
    walk_labels_laid(a, [&](std::string_view name, size_t, size_t before) {
        if (!local_label_name(name)) out.push_back(uint32_t(before));
        return true;
    });
}

int64_t source_label_line(assembler& a, std::string_view name) {
    const uint32_t record = a.symbols.newest_record(name);
    const uint32_t first = a.passes.first_label;
    if (record < first || first == 0) return 0;
    size_t at = first, line_at = 0;
    label_records records(a);
    walk_labels(a, 0, 0, 0, [&](std::string_view label, size_t line) {
        if (!records.has_record(label)) return true;
        line_at = line;
        return ++at <= record;
    });
    if (a.structure) return structured_line_number(a, line_at);
    return 1 + std::count(a.src.data(), a.src.data() + line_at, '\n');
}

void locate_line(assembler& a) {
    if (a.structure) [[unlikely]]
        return locate_structured_line(a);
    pass_record& r = a.passes;
    r.line_pending = false;
    if (r.line_at < r.counted_at) {
        r.counted_at = 0;
        r.counted_line = 1;
    }
    const char* const from = a.src.data() + r.counted_at;
    r.counted_line += std::count(from, a.src.data() + r.line_at, '\n');
    r.counted_at = r.line_at;
    a.line_number = r.counted_line;
    size_t raw_size, next;
    prepare_line(a.src, r.line_at, a.line_text, raw_size, next);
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
                   const assembly_options& options) {
    data.clear();
    if (source.size() > SOURCE_MAX_BYTES) {
        messages += "Source too large (4 GiB or more)\n";
        return KOVEL_FAILED;
    }
    try {
        std::unique_ptr<assembler> state = assembler_new(fname, source, pc, messages);
        if (!state) return KOVEL_FAILED;
        assembler& a = *state;
        a.image_max = options.image_max;
        a.memory_size = options.memory_size;
        a.source_path.assign(fname);
        if (options.include_dirs) a.include_dirs = *options.include_dirs;
        a.trace = options.trace;
        a.warnings_are_errors = options.warnings_are_errors;
        if (symbols_in && sym_fread(a.symbols, *symbols_in) != 0) {
            messages += "Error reading symbol file\n";
            return KOVEL_FAILED;
        }
        if (options.defines) {
            for (const predefined_constant& d : *options.defines) {
                named_value* c = a.constants.find(d.name);
                if (!c) c = &a.constants.add(d.name);  // the names live as long as the call
                c->predefined = true;
                c->predefined_value = d.value;
                c->once = false;
            }
        }
        int64_t size = first_pass(a);
        if (a.trace) appendf(messages, "first_pass() = %#x\n", unsigned(size));
        data.assign(size_t(size), 0);  // padding reads as 0
        a.passes.keep_extents = options.listing_out != nullptr;
        if (second_pass(a, data) != size) {
            // Both passes read every value that sets the layout alike, but for
            // a name whose meaning changes under the first pass (a numeric
            // label defined again after a value above read it as the label).
            messages += "The two passes laid out the source differently: a value that sets the layout (.space, "
                        ".fill, .org, .align, li, la) reads a name whose meaning changed further down (a numeric label "
                        "defined again)\n";
            data.clear();
            return KOVEL_FAILED;
        }
        if (options.listing_out) append_listing(a, data, *options.listing_out);
        if (symbols_out) {
            add_constant_symbols(a);
            append_symbol_file(a.symbols, *symbols_out);
        }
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
