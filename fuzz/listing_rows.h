// The numbered rows of a listing: those from the column names up to the
// blank line before the symbols that do not begin with the blanks of the
// line field (the rows of what a line wrote, and the lines that macros,
// repetitions and includes bring, have none). The fuzz targets check that
// there is one for each line of the source.
#pragma once

#include <cstddef>
#include <string>

inline size_t numbered_listing_rows(const std::string& listing) {
    size_t at = listing.find('\n', listing.find('\n', listing.find('\n') + 1) + 1) + 1, rows = 0;
    while (at < listing.size() && listing[at] != '\n') {
        const size_t end = listing.find('\n', at);
        if (end == std::string::npos) __builtin_trap();
        if (listing.compare(at, 6, "      ") != 0) ++rows;
        at = end + 1;
    }
    return rows;
}
