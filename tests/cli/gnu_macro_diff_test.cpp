// Macros and repetitions against GNU as, where the two share their syntax:
// each source is assembled by both (GNU as behind its usual head) and the
// bytes must be the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnu_probe.h"
#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;

const char* const SOURCES[] = {
    // Arguments by position, by name, missing and empty (the default), parted by blanks; \@ and \().
    ".macro m a, b=7\n.word \\a, \\b, \\@\n.endm\n"
    "m 1\nm 2, 3\nm b=5, a=4\nm 6,\nm 8 9\nm 1 + 2\nm (1 + 2), 3\nm \"10\"\n"
    ".macro cat a, b\n.byte 1\\()\\a, \\b\\()2\n.endm\ncat 5, 3\n",
    // Repetitions, nested and inside macros; \@ in an .irp inside a macro; .irp with no value.
    ".rept 3\n.byte 1\n.endr\n.rept 0\n.byte 2\n.endr\n"
    ".irp r, 4, 5 6\n.irp s, 1, 2\n.byte \\r * 10 + \\s\n.endr\n.endr\n"
    ".irp x\n.byte 9\\x\n.endr\n"
    ".macro m n\n.rept \\n\n.irp v, 1\n.half \\@ + \\n\n.endr\n.endr\n.endm\nm 2\nm 1\nm 3\n",
    // Recursion ended by a condition, .exitm, macros calling macros, labels made with \@ and branches to them.
    ".macro count n\n.if \\n\n.byte \\n\ncount (\\n-1)\n.endif\n.endm\ncount 5\n"
    ".macro stop a\n.byte 1\n.if \\a\n.exitm\n.endif\n.byte 2\n.endm\nstop 1\nstop 0\n.align 2\n"
    ".macro inc r\naddiu \\r, \\r, 1\n.endm\n"
    ".macro wait r\nw\\@: inc \\r\nbne \\r, $0, w\\@\nnop\n.endm\n"
    "wait $8\nwait $9\n.macro outer\nwait $10\n.endm\nouter\n",
    // A :vararg rest and a :req parameter given.
    ".macro list first:req, rest:vararg\n.byte \\first\n.byte \\rest\n.endm\nlist 1, 2, 3\nlist 4, 5\n",
};

TEST(GnuMacroDiff, SharedSourcesAssembleAlike) {
    std::string missing;
    const std::vector<std::string> tools = find_tools({"mips-linux-gnu-as", "mips-linux-gnu-objcopy"}, missing);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";
    const std::string &gnu_as = tools[0], &gnu_objcopy = tools[1];
    temp_dir d;
    for (const char* source : SOURCES) {
        d.write("k.s", source);
        d.write("g.s", std::string(testgen::GNU_SOURCE_HEAD) + ".text\n" + source);
        const program_result k = run_program(kovel, {"-o", "k.bin", "k.s"}, "", d.path());
        ASSERT_EQ(k.status, 0) << k.err << source;
        program_result g = run_program(gnu_as, {"-EB", "-mips2", "-non_shared", "-o", "g.o", "g.s"}, "", d.path());
        ASSERT_EQ(g.status, 0) << g.err << source;
        g = run_program(gnu_objcopy, {"-O", "binary", "-j", ".text", "g.o", "g.bin"}, "", d.path());
        ASSERT_EQ(g.status, 0) << g.err;
        const std::string mine = d.read("k.bin");
        std::string theirs = d.read("g.bin");
        // GNU as pads its section to a multiple of 16 bytes.
        ASSERT_GE(theirs.size(), mine.size()) << source;
        EXPECT_EQ(theirs.find_first_not_of('\0', mine.size()), std::string::npos) << source;
        theirs.resize(mine.size());
        EXPECT_EQ(hex_bytes(mine), hex_bytes(theirs)) << source;
        EXPECT_GE(mine.size(), 4u) << source;  // the source wrote something
    }
}

}  // namespace
