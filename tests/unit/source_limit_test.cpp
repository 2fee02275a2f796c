// Sources of 4 GiB or more: the assembler refuses such a source before it
// reads any of it.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "kovel.h"

namespace {

// The assembler's core refuses a source of 4 GiB or more before it reads a
// byte of it: the source here is address space that cannot be read.
TEST(SourceLimit, CoreRefusesFourGiBWithoutReadingIt) {
    const size_t size = size_t(1) << 32;
    void* m = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    std::vector<uint8_t> image{1, 2, 3};
    std::string messages;
    const int64_t n = kovel::kovel_file(0x80, std::string_view(static_cast<const char*>(m), size), "big.s", image,
                                        nullptr, nullptr, messages);
    EXPECT_EQ(n, kovel::KOVEL_FAILED);
    EXPECT_EQ(messages, "Source too large (4 GiB or more)\n");
    EXPECT_TRUE(image.empty());
    munmap(m, size);
}

}  // namespace
