// Assembler sources with the expected encoding beside each instruction, read
// in both directions: every tests/asm/*.s is assembled from 0x80, and its
// image must be exactly the words of its "# encoding: 0x........" comments,
// in order; and every such word, disassembled at its address, must decode,
// to the text that follows "listing:" where the line gives one:
//
//     addiu t0, t1, -1    # encoding: 0x2528ffff  listing: addiu  t0, t1, -0x0001
//
// A line that the assembler warns about gives the warning after "warns:",
// before the listing:
//
//     nop x               # encoding: 0x00000000  warns: Ignored text `x' after `nop'  listing: nop
//
// The listing text is that of the word alone (dunvik_one without labels), so
// branch and jump targets show as addresses ("0x%08X").
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "dunvik.h"
#include "kovel.h"
#include "read_file.h"

namespace {

// One annotated line of a fixture.
struct expected_word {
    int line_no;
    std::string source;                  // the line itself
    uint32_t word;                       // after "# encoding: 0x"
    std::string rest;                    // what follows the word
    std::optional<std::string> listing;  // after "listing:", trailing blanks dropped
    std::string warning;                 // after "warns:", up to the listing
};

std::vector<expected_word> annotated_lines(const std::string& source) {
    std::vector<expected_word> out;
    std::istringstream lines(source);
    std::string line;
    int line_no = 0;
    while (std::getline(lines, line)) {
        ++line_no;
        size_t at = line.find("# encoding: 0x");
        if (at == std::string::npos) continue;
        expected_word e{line_no, line, uint32_t(std::stoul(line.substr(at + 14, 8), nullptr, 16)), "", {}, ""};
        e.rest = line.size() > at + 22 ? line.substr(at + 22) : "";
        const size_t warns = e.rest.find_first_not_of(" \t");
        if (warns != std::string::npos && e.rest.compare(warns, 6, "warns:") == 0) {
            const size_t listing = e.rest.find("  listing:", warns);
            const size_t length = listing == std::string::npos ? std::string::npos : listing - warns - 6;
            std::string w = e.rest.substr(warns + 6, length);
            w.erase(0, w.find_first_not_of(" \t"));
            w.erase(w.find_last_not_of(" \t\r") + 1);
            e.warning = w;
            e.rest = listing == std::string::npos ? "" : e.rest.substr(listing);
        }
        const size_t text = e.rest.find_first_not_of(" \t");
        const std::string tag = "listing:";
        if (text != std::string::npos && e.rest.compare(text, tag.size(), tag) == 0) {
            const size_t begin = e.rest.find_first_not_of(" \t", text + tag.size());
            const size_t end = e.rest.find_last_not_of(" \t\r");
            e.listing = begin == std::string::npos ? "" : e.rest.substr(begin, end + 1 - begin);
        }
        out.push_back(e);
    }
    return out;
}

std::vector<std::filesystem::path> fixture_files() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TESTS_DIR) + "/asm"))
        if (entry.path().extension() == ".s") files.push_back(entry.path());
    return files;
}

TEST(AsmFixtures, EveryLineEncodesAsAnnotated) {
    int files = 0;
    for (const auto& path : fixture_files()) {
        ++files;
        SCOPED_TRACE(path.filename().string());
        std::string source = read_file(path.string());
        std::vector<uint8_t> expected;
        std::string warnings;
        for (const expected_word& e : annotated_lines(source)) {
            for (int shift = 24; shift >= 0; shift -= 8) expected.push_back(uint8_t(e.word >> shift));
            if (!e.warning.empty())
                warnings += "kovel:" + path.filename().string() + ":" + std::to_string(e.line_no) + ": `" +
                            e.source.substr(0, e.source.find('#')) + "' Warning:\n" + e.warning + "\n";
        }
        std::vector<uint8_t> image;
        std::string messages;
        int64_t size = kovel::kovel_file(0x80, source, path.filename().string(), image, nullptr, nullptr, messages);
        ASSERT_EQ(size, int64_t(expected.size())) << messages;
        EXPECT_EQ(messages, warnings);
        for (size_t i = 0; i + 3 < expected.size(); i += 4) {
            uint32_t want = rsp::U32(&expected[i]), got = rsp::U32(&image[i]);
            EXPECT_EQ(got, want) << "word at 0x" << std::hex << (0x80 + i) << ": got 0x" << got << ", want 0x"
                                 << want;
        }
    }
    EXPECT_GT(files, 0);
}

// The other direction: the words the first test assembles lie one after
// another from 0x80 (the fixtures hold instructions and labels only).
TEST(AsmFixtures, EveryWordDisassemblesAsAnnotated) {
    int listings = 0;
    for (const auto& path : fixture_files()) {
        const std::string name = path.filename().string();
        uint32_t pc = 0x80;
        for (const expected_word& e : annotated_lines(read_file(path.string()))) {
            SCOPED_TRACE(name + ":" + std::to_string(e.line_no) + ": " + e.source);
            dunvik::line_buffer line;
            EXPECT_EQ(dunvik::dunvik_one(line, pc, e.word, nullptr), 0) << "not decoded: " << line.text;
            if (e.listing) {
                EXPECT_EQ(line.text, *e.listing);
                ++listings;
            } else {
                // Anything else after the word is a misspelt annotation.
                EXPECT_EQ(e.rest.find_first_not_of(" \t\r"), std::string::npos) << "after the word: " << e.rest;
            }
            pc += 4;
        }
    }
    EXPECT_GT(listings, 0);
}

}  // namespace
