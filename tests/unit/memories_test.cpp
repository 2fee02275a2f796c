// The RSP's memories: an image larger than its memory (-m), an .area that
// holds more than its size, and targets outside the memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovel.h"
#include "source_messages.h"

namespace {

struct memory_case {
    std::string source;
    uint64_t memory;  // 0: none
    int64_t size;     // the image's, or KOVEL_SOURCE_ERROR
    std::string messages;
    uint32_t pc = 0x04001000;
};

TEST(Memories, ImagesAreasAndTargets) {
    const memory_case cases[] = {
        // An image that fills its memory exactly; one byte more.
        {"nop\nnop\nnop\n", 12, 12, ""},
        {"nop\nnop\nnop\n.byte 1\n", 12, kovel::KOVEL_SOURCE_ERROR,
         error(4, ".byte 1", "Image of 13 bytes is larger than the memory (-m 12) by 1 byte")},
        // The line that passes the memory is named, with the whole excess.
        {"nop\n.word 1, 2, 3\n.word 4\n", 8, kovel::KOVEL_SOURCE_ERROR,
         error(2, ".word 1, 2, 3", "Image of 20 bytes is larger than the memory (-m 8) by 12 bytes")},
        // Padding counts.
        {".byte 1\n.align 16\n", 15, kovel::KOVEL_SOURCE_ERROR,
         error(2, ".align 16", "Image of 16 bytes is larger than the memory (-m 15) by 1 byte")},
        // Areas, nested; padding inside counts.
        {".area 8\nnop\nnop\n.endarea\nnop\n", 0, 12, ""},
        {".area 8\nnop\n.byte 1\n.align 8\n.endarea\n", 0, 8, ""},
        {".area 8\nnop\nnop\nnop\n.endarea\n", 0, kovel::KOVEL_SOURCE_ERROR,
         error(5, ".endarea", "Area of 8 bytes (from line 1) is over by 4 bytes")},
        {".area 12\n.area 4\nnop\n.endarea\nnop\nnop\nnop\n.endarea\n", 0, kovel::KOVEL_SOURCE_ERROR,
         error(8, ".endarea", "Area of 12 bytes (from line 1) is over by 4 bytes")},
        {".area 4\nnop\n", 0, kovel::KOVEL_SOURCE_ERROR, error(1, ".area 4", "`.area' without `.endarea'")},
        {"nop\n.endarea\n", 0, kovel::KOVEL_SOURCE_ERROR, error(2, ".endarea", "`.endarea' without `.area'")},
        {".area -1\n", 0, kovel::KOVEL_SOURCE_ERROR, error(1, ".area -1", "Invalid area size `-1'")},
        {"SIZE = 4\n.area SIZE * 2\nnop\nnop\n.endarea\n", 0, 8, ""},
        // Targets: inside the memory, also past the image's end; outside it.
        {"j 0x04001ffc\nnop\nbeq zero, zero, 0x04001000\nnop\n", 4096, 16, ""},
        {"j 0x04002000\nnop\n", 4096, 8,
         warning(1, "j 0x04002000", "Target 0x04002000 is outside the memory (0x04001000 up to 0x04002000)")},
        {"back: beq zero, zero, 0x04000ff0\nnop\n", 4096, 8,
         warning(1, "back: beq zero, zero, 0x04000ff0",
                 "Target 0x04000ff0 is outside the memory (0x04001000 up to 0x04002000)")},
        // Without -m, targets are not checked.
        {"j 0x04002000\nnop\n", 0, 8, ""},
    };
    for (const memory_case& c : cases) {
        std::vector<uint8_t> image;
        std::string messages;
        const int64_t size = kovel::kovel_file(c.pc, c.source, "t.s", image, nullptr, nullptr, messages,
                                               {.memory_size = c.memory});
        EXPECT_EQ(size, c.size) << c.source;
        EXPECT_EQ(messages, c.messages) << c.source;
    }
}

TEST(Memories, TargetOutsideIsAnErrorUnderW) {
    std::vector<uint8_t> image;
    std::string messages;
    const int64_t size = kovel::kovel_file(0x04001000, "j 0x04002000\nnop\n", "t.s", image, nullptr, nullptr,
                                           messages, {.warnings_are_errors = true, .memory_size = 4096});
    EXPECT_EQ(size, kovel::KOVEL_SOURCE_ERROR);
    EXPECT_EQ(messages, error(1, "j 0x04002000",
                              "Target 0x04002000 is outside the memory (0x04001000 up to 0x04002000)"));
}

}  // namespace
