// The assembler refuses a source file of 4 GiB or more at once, by its size,
// with its own message and status 1; the output stays empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include "run_program.h"

namespace {

TEST(KovelSourceLimit, FourGiBSourceIsRefused) {
    temp_dir d;
    d.write("big.s", "");
    // A sparse file: no disk space, and nothing to read but zeros.
    if (truncate(d.file("big.s").c_str(), off_t(1) << 32) != 0) GTEST_SKIP() << "no 4 GiB file here";
    const program_result p = run_program(KOVEL_BIN, {"-o", "out.bin", "big.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Error reading input `big.s':\nSource too large (4 GiB or more)\n");
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(d.read("out.bin"), "");
    EXPECT_EQ(unread_after(KOVEL_BIN, {"-o", "out.bin", "big.s"}, d), "YZ");  // after the pause
}

}  // namespace
