// Assembler sources with the expected encoding beside each instruction:
// every tests/asm/*.s is assembled from 0x80, and its image must be exactly
// the words of its "# encoding: 0x........" comments, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kovel.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(AsmFixtures, EveryLineEncodesAsAnnotated) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TESTS_DIR) + "/asm")) {
        if (entry.path().extension() != ".s") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        std::string source = slurp(entry.path());
        std::vector<uint8_t> expected;
        std::istringstream lines(source);
        std::string line;
        int line_no = 0;
        while (std::getline(lines, line)) {
            ++line_no;
            size_t at = line.find("# encoding: 0x");
            if (at == std::string::npos) continue;
            uint32_t word = uint32_t(std::stoul(line.substr(at + 14, 8), nullptr, 16));
            for (int shift = 24; shift >= 0; shift -= 8) expected.push_back(uint8_t(word >> shift));
        }
        std::vector<uint8_t> image;
        std::string messages;
        int64_t size = kovel::kovel_file(0x80, source, entry.path().filename().string(), image, nullptr, nullptr,
                                         messages);
        ASSERT_EQ(size, int64_t(expected.size())) << messages;
        EXPECT_EQ(messages, "");
        for (size_t i = 0; i + 3 < expected.size(); i += 4) {
            uint32_t want = rsp::U32(&expected[i]), got = rsp::U32(&image[i]);
            EXPECT_EQ(got, want) << "word at 0x" << std::hex << (0x80 + i) << ": got 0x" << got << ", want 0x"
                                 << want;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
