// How the passes read the source's lines: a line prepared for reading, and
// the first pass's next line of the text it reads.
#pragma once

#include <algorithm>
#include <string_view>

#include "kovel.h"
#include "kovel_scanner.h"
#include "number.h"

namespace kovel {

// The line that starts at `pos`, prepared: the line end and the white space
// before it go, comments are cut ("#" first, else "//"), text stops at a NUL
// byte. Gives the line, how many characters stand before its line end, and
// where the next line starts; one scan finds the line end, a NUL byte and
// the comment marks together. The scan ends one character past the longest
// line: a line that is longer gives that many characters (and no next
// line), however far it runs. (Results go out through references, so that
// they reach their places without a round trip through memory.)
[[gnu::always_inline]] static inline void prepare_line(std::string_view src, size_t pos, std::string_view& out,
                                                size_t& raw_size, size_t& next) {
    const char* const begin = src.data() + pos;
    const char* const end = src.data() + std::min(src.size(), pos + LINE_MAX_CHARS + 1);
    const char* hash = nullptr;
    const char* slashes = nullptr;
    const char* nul = nullptr;
    const char* q = begin;
    for (; (q = next_line_special(q, end)) < end; ++q) {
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
    const bool nl = q < end;  // else the source ends, or the line is too long
    std::string_view line(begin, size_t(q - begin));
    raw_size = line.size();
    // Text stops at a NUL byte, as it would in a C string.
    if (nul)
        line = line.substr(0, size_t(nul - begin));
    else if (nl)
        line = drop_space_end(line);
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
static inline bool next_line(assembler& a, std::string_view& text) {
    if (a.src_pos >= a.read_end) return false;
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

}  // namespace kovel
