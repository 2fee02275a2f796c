// The listing: one line for each line of the source, and one more for each
// further row of what a line wrote; then the symbols by address and the
// constants in the order of their definitions.
#include "kovel_listing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "kovel.h"
#include "number.h"
#include "text_append.h"

namespace kovel {

namespace {

constexpr size_t WORDS_PER_ROW = 4;
constexpr size_t BYTES_PER_ROW = 8;
constexpr size_t LINE_FIELD = 6;    // the line number, right-aligned
constexpr size_t BYTES_FIELD = 35;  // four words and their blanks

constexpr char HEX[] = "0123456789ABCDEF";
// Every byte as two hexadecimal digits.
struct hex_pairs {
    char at[256][2];
    constexpr hex_pairs() : at() {
        for (int b = 0; b < 256; ++b) {
            at[b][0] = HEX[b >> 4];
            at[b][1] = HEX[b & 0xF];
        }
    }
};
constexpr hex_pairs HEX_PAIRS;

// The number of the line, counted on in decimal digits.
class line_counter {
public:
    void next() {
        size_t i = size_;
        while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
        if (i == 0) {
            std::memmove(digits_ + 1, digits_, size_);
            digits_[0] = '1';
            ++size_;
        } else {
            ++digits_[i - 1];
        }
    }
    std::string_view text() const { return {digits_, size_}; }

private:
    char digits_[24] = {'0'};
    size_t size_ = 1;
};

// The row being made, in a buffer long enough for any row (the source text
// of a line holds at most LINE_MAX_CHARS characters).
class row {
public:
    // Eight hexadecimal digits.
    void hex(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) byte(uint8_t(v >> shift));
    }
    void byte(uint8_t b) {
        text_[size_] = HEX_PAIRS.at[b][0];
        text_[size_ + 1] = HEX_PAIRS.at[b][1];
        size_ += 2;
    }
    // `n` right-aligned in `width` characters.
    void right(std::string_view n, size_t width) {
        if (n.size() < width) blanks(width - n.size());
        text(n);
    }
    void blanks(size_t n) {
        std::memset(text_ + size_, ' ', n);
        size_ += n;
    }
    void put(char c) { text_[size_++] = c; }
    void text(std::string_view t) {
        t = t.substr(0, sizeof text_ - 1 - size_);
        std::memcpy(text_ + size_, t.data(), t.size());
        size_ += t.size();
    }
    // Pads the row up to `column` characters.
    void to(size_t column) {
        if (size_ < column) blanks(column - size_);
    }
    void end_into(std::string& out) {
        while (size_ > 0 && text_[size_ - 1] == ' ') --size_;
        put('\n');
        out.append(text_, size_);
        size_ = 0;
    }

private:
    char text_[LINE_MAX_CHARS + 128];
    size_t size_ = 0;
};

// The bytes from `start` to `end` as rows: as words where the line's texts
// write words (and they are whole words at a word address), else as bytes. The first row goes on `r`, which
// holds the line's number and address; the others get their own address.
[[gnu::always_inline]] inline void put_bytes(row& r, std::string& out, const std::vector<uint8_t>& image, uint32_t pc_base, uint32_t start,
               uint32_t end, bool as_words, std::string_view source) {
    const uint32_t length = end - start;
    const bool words = as_words && (start & 3u) == 0 && (length & 3u) == 0;
    const uint32_t per_row = words ? 4 * WORDS_PER_ROW : BYTES_PER_ROW;
    const size_t bytes_at = LINE_FIELD + 2 + 8 + 2;
    uint32_t done = 0;
    do {
        if (done != 0) {
            r.blanks(LINE_FIELD + 2);
            r.hex(start + done);
            r.blanks(2);
        }
        const uint32_t n = std::min(per_row, length - done);
        const size_t offset = size_t(start + done - pc_base);
        for (uint32_t i = 0; i < n; ++i) {
            if (words ? (i != 0 && i % 4 == 0) : i != 0) r.put(' ');
            const uint8_t b = offset + i < image.size() ? image[offset + i] : 0;
            r.byte(b);
        }
        if (done == 0 && !source.empty()) {
            r.to(bytes_at + BYTES_FIELD + 1);
            r.text(source);
        }
        r.end_into(out);
        done += n;
    } while (done < length);
}

// The text a listing shows of a line: up to its line end or a NUL byte,
// without a carriage return at its end.
std::string_view shown(std::string_view line) {
    const size_t nul = line.find('\0');
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

// Where the listing stands in the laid-out texts (`k`) and in the lines
// that texts were read from (`call`, the next of them starting at `next`,
// or none), and the address after the last text listed.
struct listed_to {
    size_t k;
    size_t call;
    size_t next;
    uint32_t pc;
};

// The start of the line of `calls[call]`, or none.
size_t call_line(const std::vector<source_call>* calls, size_t call) {
    return calls && call < calls->size() ? (*calls)[call].line_at : SIZE_MAX;
}

// The rows of the texts read from the source's line at `at` inside it (a
// macro's expansion, the rest of a repetition, an included file): each line
// that wrote, with its address, its bytes and its text, and no line number.
[[gnu::cold, gnu::noinline]] listed_to added_rows(const assembler& a, const std::vector<uint8_t>& image,
                                                  std::string& out, listed_to to, size_t at) {
    const pass_record& r = a.passes;
    const std::vector<source_call>& calls = *source_calls(a);
    while (to.call < calls.size() && calls[to.call].line_at == at) ++to.call;
    to.next = call_line(&calls, to.call);
    const size_t limit = to.call < calls.size() ? calls[to.call].laid : r.laid.size();
    const size_t source_end = source_size(a);
    row line;
    size_t& k = to.k;
    while (k < limit && (r.laid[k].line_start() >= source_end || r.laid[k].line_start() <= at)) {
        const size_t from = k, line_start = r.laid[k].line_start();
        while (k < r.laid.size() && r.laid[k].line_start() == line_start) ++k;
        const size_t end = a.src.find('\n', line_start);
        line.blanks(LINE_FIELD + 2);
        line.hex(r.extents[from].start);
        line.blanks(2);
        to.pc = r.extents[k - 1].end;
        bool words = true;
        for (size_t i = from; i < k; ++i)
            words = words && (r.extents[i].words || r.extents[i].start == r.extents[i].end);
        put_bytes(line, out, image, a.pc_base, r.extents[from].start, to.pc, words,
                  shown(a.src.substr(line_start, end - line_start)));
    }
    return to;
}

}  // namespace

void append_listing(const assembler& a, const std::vector<uint8_t>& image, std::string& out) {
    const pass_record& r = a.passes;
    // The source as given; the lines of macro expansions, repetitions and
    // included files follow the line they were read from, without a number.
    const std::string_view src = a.src.substr(0, source_size(a));
    appendf(out, "kovel listing of `%s', from 0x%08X\n\n", a.filename.c_str(), unsigned(a.pc_base));
    row line;
    line.text("  line  address   bytes");
    line.to(LINE_FIELD + 2 + 8 + 2 + BYTES_FIELD + 1);
    line.text("source");
    line.end_into(out);
    // Each line of the source gets its text and at most 56 characters
    // before it; a text that writes more than a row gets rows of its own.
    const size_t lines = size_t(std::count(src.begin(), src.end(), '\n')) + 1;
    out.reserve(out.size() + src.size() + lines * 56 + r.laid.size() * 8 + 4096);
    size_t k = 0;  // the next laid-out text
    uint32_t pc = a.pc_base;
    line_counter number;
    size_t call_at = 0, next_call = call_line(source_calls(a), 0);
    for (size_t at = 0; at < src.size();) {
        const size_t nl = src.find('\n', at);
        const size_t next = nl == std::string_view::npos ? src.size() : nl + 1;
        const std::string_view text = shown(src.substr(at, next - at));
        number.next();
        line.right(number.text(), LINE_FIELD);
        line.blanks(2);
        // The texts of this line, and the bytes they wrote.
        const size_t first = k;
        while (k < r.laid.size() && r.laid[k].line_start() == at) ++k;
        // A line with nothing but white space and a comment shows no address.
        size_t first_char = 0;
        while (first_char < text.size() && is_c_space(text[first_char])) ++first_char;
        const bool blank = first_char == text.size() || text[first_char] == '#' ||
                           (text[first_char] == '/' && first_char + 1 < text.size() && text[first_char + 1] == '/');
        if (first < k) {
            const uint32_t start = r.extents[first].start, end = r.extents[k - 1].end;
            line.hex(start);
            line.blanks(2);
            pc = end;
            bool words = true;
            for (size_t i = first; i < k; ++i)
                words = words && (r.extents[i].words || r.extents[i].start == r.extents[i].end);
            put_bytes(line, out, image, a.pc_base, start, end, words, text);
        } else {
            if (!blank) line.hex(pc);
            line.to(LINE_FIELD + 2 + 8 + 2 + BYTES_FIELD + 1);
            line.text(text);
            line.end_into(out);
            // A line texts were read from (a call, an .endr, an .include) lays out none of its own.
            if (at == next_call) [[unlikely]] {
                const listed_to to = added_rows(a, image, out, {k, call_at, next_call, pc}, at);
                k = to.k;
                call_at = to.call;
                next_call = to.next;
                pc = to.pc;
            }
        }
        at = next;
    }
    // The symbols the assembly knows, each name once, by address.
    std::vector<const symbol*> named;
    for (const symbol* s = a.symbols.head(); s; s = s->next)
        if (!s->name.empty() && a.symbols.sym_get(s->name) == s && !a.constants.find(s->name)) named.push_back(s);
    std::stable_sort(named.begin(), named.end(), [](const symbol* x, const symbol* y) {
        return x->addr != y->addr ? x->addr < y->addr : x->name < y->name;
    });
    out += "\nsymbols:\n";
    for (const symbol* s : named) {
        line.hex(s->addr);
        line.blanks(2);
        line.text(s->name);
        line.end_into(out);
    }
    bool any = false;
    for (const named_value& c : a.constants.entries()) {
        if (c.is_register) continue;
        if (!any) out += "\nconstants:\n";
        any = true;
        char value[24];
        std::snprintf(value, sizeof value, "%s0x%llX", c.value < 0 ? "-" : "",
                      static_cast<unsigned long long>(c.value < 0 ? 0 - uint64_t(c.value) : uint64_t(c.value)));
        appendf(out, "%19s  %.*s\n", value, int(c.name.size()), c.name.data());
    }
}

}  // namespace kovel
