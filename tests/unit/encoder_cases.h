// Encoder test cases driven through the whole assembler: a source is
// assembled from 0x80 as "t.s", and its last line's word, or the full error
// report of its last line, is compared.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovel.h"

namespace encoder_cases {

struct assembled {
    int64_t size = 0;
    std::vector<uint8_t> image;
    std::string messages;
};

inline assembled assemble(const std::string& source) {
    assembled r;
    r.size = kovel::kovel_file(0x80, source, "t.s", r.image, nullptr, nullptr, r.messages);
    return r;
}

// The report for an error on the last line of `source`.
inline std::string report(const std::string& source, const std::string& message) {
    std::string text = source;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    size_t nl = text.rfind('\n');
    int line = 1;
    for (char c : text) line += c == '\n';
    std::string last = nl == std::string::npos ? text : text.substr(nl + 1);
    return "kovel:t.s:" + std::to_string(line) + ": `" + last + "' Error assembling:\n" + message + "\n";
}

struct error_case {
    std::string source;  // the last line is the one in error
    std::string message;
};

inline void expect_errors(const std::vector<error_case>& cases) {
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.source);
        assembled r = assemble(c.source);
        EXPECT_EQ(r.size, kovel::KOVEL_SOURCE_ERROR);
        EXPECT_EQ(r.messages, report(c.source, c.message));
    }
}

struct word_case {
    std::string source;  // the last line's word is checked
    uint32_t word;
    std::string warning = "";  // the warning about the last line, if any
};

// The reports of warnings on the last line of `source`, one per line of
// `messages`.
inline std::string warning_report(const std::string& source, const std::string& messages) {
    std::string out;
    size_t start = 0;
    for (size_t nl; start <= messages.size(); start = nl + 1) {
        nl = messages.find('\n', start);
        if (nl == std::string::npos) nl = messages.size();
        std::string text = report(source, messages.substr(start, nl - start));
        out += text.replace(text.find("' Error assembling:\n"), 20, "' Warning:\n");
    }
    return out;
}

inline void expect_words(const std::vector<word_case>& cases) {
    for (const word_case& c : cases) {
        SCOPED_TRACE(c.source);
        assembled r = assemble(c.source);
        ASSERT_GE(r.size, 4) << r.messages;
        EXPECT_EQ(r.messages, c.warning.empty() ? "" : warning_report(c.source, c.warning));
        uint32_t got = rsp::U32(&r.image[size_t(r.size) - 4]);
        EXPECT_EQ(got, c.word) << std::hex << "got 0x" << got << ", want 0x" << c.word;
    }
}

}  // namespace encoder_cases
