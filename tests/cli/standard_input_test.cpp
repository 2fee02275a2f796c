// `-` as the assembler's source or as its -X file reads standard input, from
// where it stands, as `-o -` writes standard output.
#include <gtest/gtest.h>

#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;

TEST(StandardInput, DashIsStandardInputForTheSourceAndTheSymbolFile) {
    temp_dir d;
    d.write("src.s", "break\n");
    d.write("two.s", "bogus\nbreak\n");
    d.write("use.s", ".word x\n");
    // Large enough to be read in place when it is a file of its own.
    std::string big = "bogus\n";
    for (int i = 0; i < 70000; ++i) big += "nop\n";
    d.write("big.s", big);
    struct row {
        std::string command;
        int status;
        std::string out, err;
    };
    const row rows[] = {
        {"printf 'break\\n' | exec \"$0\" -o - -", 0, "00 00 00 0D", ""},
        {"exec \"$0\" -o - - <src.s", 0, "00 00 00 0D", ""},
        // From where standard input stands: after the line that was read.
        {"{ read line; exec \"$0\" -o - -; } <two.s", 0, "00 00 00 0D", ""},
        {"{ read line; exec \"$0\" -o big.bin -; } <big.s", 0, "", ""},
        {"printf 'x = 0x10;\\n' | exec \"$0\" -X - -o - use.s", 0, "00 00 00 10", ""},
        {"printf 'bogus\\n' | exec \"$0\" -o - -", 1, "", "kovel:-:1: `bogus' Error assembling:\nUnrecognized line\n\n"},
        {"printf 'x = ;\\n' | exec \"$0\" -X - -o - src.s", 1, "", "Error reading symbol file\nError during assembly\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.command);
        program_result p = run_program("/bin/sh", {"-c", r.command, kovel}, "", d.path());
        EXPECT_EQ(p.status, r.status);
        EXPECT_EQ(hex_bytes(p.out), r.out);
        EXPECT_EQ(p.err, r.err);
    }
    EXPECT_TRUE(d.read("big.bin") == std::string(70000 * 4, '\0'));
    EXPECT_FALSE(d.exists("-"));
}

}  // namespace
