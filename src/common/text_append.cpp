/*
 * Formats into a 256-byte stack buffer and, when the text needs more, a second time straight into
 * the grown string.
 */
#include "text_append.h"

#include <cstdio>

void vappendf(std::string& out, const char* fmt, va_list ap) {
    char small[256];
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    if (size_t(n) < sizeof small) {
        out.append(small, size_t(n));
        return;
    }
    size_t old = out.size();
    // The extra byte takes vsnprintf's terminator and is dropped by the last resize.
    out.resize(old + size_t(n) + 1);
    std::vsnprintf(out.data() + old, size_t(n) + 1, fmt, ap);
    out.resize(old + size_t(n));
}

void appendf(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vappendf(out, fmt, ap);
    va_end(ap);
}
