// The input of the disassembler's fuzz targets: four bytes of start address,
// then the image; after the image, optionally, the marker "\n%%\n" and a
// text of options: its first line a list of data ranges ("START-END" in
// any base, blank-separated, as -d takes them; a malformed one is left
// out), then symbol files, one after another, each ended by a line "%%"
// (the last by the end), as -X reads them (a text that is no symbol file is
// left out, as the driver would refuse it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dunvik.h"

struct dunvik_fuzz_input {
    uint32_t pc = 0;
    const uint8_t* image = nullptr;
    size_t image_size = 0;
    dunvik::symbol_names names;  // every file that reads, in order
    dunvik::listing_extras extras;
    bool has_extras = false;

    // False when the input is too short to hold a start address.
    bool parse(const uint8_t* data, size_t size) {
        if (size < 4) return false;
        pc = rsp::U32(data);
        const std::string_view all(reinterpret_cast<const char*>(data + 4), size - 4);
        const size_t marker = all.find("\n%%\n");
        image = data + 4;
        image_size = marker == std::string_view::npos ? all.size() : marker;
        if (marker == std::string_view::npos) return true;
        has_extras = true;
        std::string_view rest = all.substr(marker + 4);
        const size_t eol = rest.find('\n');
        std::string_view ranges = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        while (!ranges.empty()) {
            const size_t blank = ranges.find(' ');
            const std::string one(ranges.substr(0, blank));
            ranges = blank == std::string_view::npos ? std::string_view() : ranges.substr(blank + 1);
            const size_t dash = one.find('-', 1);
            if (one.empty() || dash == std::string::npos) continue;
            char* end = nullptr;
            const long long a = std::strtoll(one.c_str(), &end, 0);
            if (end != one.c_str() + dash) continue;
            const long long b = std::strtoll(one.c_str() + dash + 1, &end, 0);
            if (*end != '\0' || b <= a) continue;
            extras.data.push_back({uint32_t(a), uint32_t(b)});
        }
        for (;;) {
            const size_t sep = rest.find("\n%%\n");
            const std::string_view file = rest.substr(0, sep);
            if (dunvik::symbol_names alone; alone.read(file)) names.read(file);
            if (sep == std::string_view::npos) break;
            rest = rest.substr(sep + 4);
        }
        extras.names = &names;
        return true;
    }

};
