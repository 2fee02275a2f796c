// Macros, repetitions and line markers, assembled in-process; messages
// about lines read inside a macro name the line in the macro and the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovel.h"
#include "source_messages.h"
#include "time_growth.h"

namespace {

struct source_case {
    std::string source;
    std::string hex;       // the image, two digits a byte
    std::string messages;  // an error makes no image
};

std::string hex_of(const std::vector<uint8_t>& image) {
    std::string hex;
    char b[3];
    for (uint8_t x : image) {
        std::snprintf(b, sizeof b, "%02x", x);
        hex += b;
    }
    return hex;
}

void check(const source_case& c) {
    std::vector<uint8_t> image;
    std::string messages;
    const int64_t size = kovel::kovel_file(0x80, c.source, "t.s", image, nullptr, nullptr, messages);
    EXPECT_EQ(hex_of(image), c.hex) << c.source;
    EXPECT_EQ(messages, c.messages) << c.source;
    EXPECT_EQ(size, messages.find("Error") == std::string::npos ? int64_t(image.size()) : kovel::KOVEL_SOURCE_ERROR)
        << c.source;
}

// An error about a line read through macro calls or includes: `context`
// is what the header adds, "(in macro `m' called on line 4)".
std::string error_in(int line, const std::string& text, const std::string& context, const std::string& message) {
    return "kovel:t.s:" + std::to_string(line) + ": `" + text + "' " + context + " Error assembling:\n" + message +
           "\n";
}

TEST(Macros, Expand) {
    const source_case cases[] = {
        // By position, by name, and the default where an argument is missing or empty.
        {".macro m a, b=7\n.word \\a, \\b\n.endm\nm 1\nm 2, 3\nm b=5, a=4\nm 6,\nm 8, \"\"\n",
         "00000001000000070000000200000003000000040000000500000006000000070000000800000007", ""},
        // Blanks part arguments where no operator stands beside them; parentheses and quotes group.
        {".macro m a, b=9\n.byte \\a, \\b\n.endm\nm 1 2\nm 1 + 2\nm (1) - 1, 2\nm \"3, 4\"\n", "010203090002030409", ""},
        {".macro m a b\n.byte \\a\n.byte \\b\n.endm\nm 5 6\n", "0506", ""},
        // \@ counts the expansions of macros (repetitions are none), from 0.
        {".macro m\n.byte \\@\n.endm\nm\nm\n.rept 2\nm\n.endr\n.irp x, 1\nm\n.endr\n", "0001020304", ""},
        // \() parts a parameter's name from what follows it.
        {".macro m a\n.byte 1\\()\\a\n.endm\nm 2\n", "0c", ""},
        // A missing argument without a default is empty; :vararg takes the rest.
        {".macro m a, b\n.byte 4\\b\n.endm\nm 1\n", "04", ""},
        {".macro m a, rest:vararg\n.byte \\a, \\rest\n.endm\nm 1, 2, 3\n", "010203", ""},
        // Macros call macros; labels made unique with \@.
        {".macro inner r\naddi \\r, \\r, 1\n.endm\n.macro outer\ninner t0\ninner t1\n.endm\nouter\n",
         "2108000121290001", ""},
        {".macro wait\nw\\@: bne t0, zero, w\\@\nnop\n.endm\nwait\nwait\n", "1500ffff000000001500ffff00000000", ""},
        // A recursion that its own condition ends.
        {".macro count n\n.if \\n\n.byte \\n\ncount (\\n-1)\n.endif\n.endm\ncount 3\n", "030201", ""},
        // .exitm ends the expansion, and the blocks open in it.
        {".macro m a\n.byte 1\n.if \\a\n.exitm\n.endif\n.byte 2\n.endm\nm 1\nm 0\n.byte 3\n", "01010203", ""},
        // A label before a call; a macro defined inside another when that one expands.
        {".macro m\n.word x\n.endm\nx: m\n", "00000080", ""},
        {".macro outer\n.macro inner\n.byte 8\n.endm\n.endm\nouter\ninner\n", "08", ""},
        // Repetitions: .rept N, .irp with values (none: the body once, the name empty), nested.
        {".rept 3\n.byte 1\n.endr\n.rept 0\n.byte 2\n.endr\n.irp x, 4, 5 6\n.byte \\x\n.endr\n.irp x\n.byte 7\\x\n.endr\n",
         "010101040506" "07", ""},
        {"N = 2\n.rept N\n.irp r, t0, t1\naddi \\r, \\r, 1\n.endr\n.endr\n", "21080001212900012108000121290001", ""},
        {".macro m n\n.rept \\n\n.byte \\n\n.endr\n.endm\nm 2\nm 1\n", "020201", ""},
        // Blocks in a body are the body's until it expands.
        {".macro m\n.if 0\n.byte 1\n.else\n.byte 2\n.endif\n.endm\n.if 0\nm\n.endif\nm\n", "02", ""},
    };
    for (const source_case& c : cases) check(c);
}

TEST(Macros, Errors) {
    const std::string deep = "(in macro `r' called on line 2, in macro `r' called on line 2, in macro `r' called on line "
                             "2, in macro `r' called on line 2, ...)";
    const source_case cases[] = {
        // A message in an expansion names the line in the macro and the call.
        {".macro dma_wait\nnop\nbogus\n.endm\nnop\ndma_wait\n", "",
         error_in(3, "bogus", "(in macro `dma_wait' called on line 6)", "Unrecognized line\n")},
        {".macro inner\n.word 1, ,2\n.endm\n.macro outer\ninner\n.endm\nouter\n", "",
         error_in(2, ".word 1, ,2", "(in macro `inner' called on line 5, in macro `outer' called on line 7)",
                  "Value 2 of the list is empty")},
        // The second pass names them too.
        {".macro m v\n.half \\v\n.endm\nnop\nm 70000\n", "000000001170",
         "kovel:t.s:2: `.half 70000' (in macro `m' called on line 5) Warning:\nValue truncated to fit (70000 => 4464)\n"},
        // A recursion without an end stops at the depth limit.
        {".macro r\nr\n.endm\nr\n", "",
         error_in(2, "r", deep, "Macros nested too deeply (more than 100 expansions inside each other)")},
        {".macro m\nnop\n", "", error(1, ".macro m", "`.macro' without `.endm'")},
        {".rept 2\nnop\n", "", error(1, ".rept 2", "`.rept' without `.endr'")},
        {".irp x, 1\nnop\n", "", error(1, ".irp x, 1", "`.irp' without `.endr'")},
        {".macro m\n.rept 2\n.endm\nm\n", "",
         error_in(2, ".rept 2", "(in macro `m' called on line 4)", "`.rept' without `.endr'")},
        {"nop\n.endm\n", "", error(2, ".endm", "`.endm' without `.macro'")},
        {".endr\n", "", error(1, ".endr", "`.endr' without `.rept' or `.irp'")},
        {".exitm\n", "", error(1, ".exitm", "`.exitm' outside a macro")},
        {".macro\n", "", error(1, ".macro", "Syntax error: `.macro' takes a name and perhaps parameters")},
        {".macro 5x\n.endm\n", "", error(1, ".macro 5x", "Invalid macro name `5x'")},
        {".macro nop\n.endm\n", "", error(1, ".macro nop", "Macro name `nop' is an instruction's mnemonic")},
        {".macro m a, 5\n.endm\n", "", error(1, ".macro m a, 5", "Invalid macro parameter `5'")},
        {".macro m a, a\n.endm\n", "", error(1, ".macro m a, a", "Macro parameter `a' given twice")},
        {".macro m\n.endm\n.macro m\n.endm\n", "", error(3, ".macro m", "Macro `m' already defined on line 1")},
        {".macro m a\n.endm\nm 1, 2\n", "", error(3, "m 1, 2", "Too many arguments for macro `m' (it takes 1)")},
        {".macro m a\n.endm\nm b=1\n", "", error(3, "m b=1", "Macro `m' has no parameter `b'")},
        {".macro m a\n.endm\nm 1, a=2\n", "", error(3, "m 1, a=2", "Argument `a' of macro `m' given twice")},
        {".macro m a:req\n.endm\nm\n", "", error(3, "m", "Missing value for parameter `a' of macro `m'")},
        {".rept -1\n.endr\n", "", error(1, ".rept -1", "Invalid repeat count `-1'")},
        {".rept 1 << 40\n.byte 1\n.endr\n", "",
         error(1, ".rept 1 << 40",
               "Too much text from macros, repetitions and included files (more than 16777664 bytes)")},
        {".irp 5, 1\n.endr\n", "",
         error(1, ".irp 5, 1", "Syntax error: `.irp' takes a name and a list of values (`.irp NAME, values')")},
        // A block opened in an expansion closes in it.
        {".macro m\n.if 1\n.endm\nm\n.endif\n", "",
         error_in(2, ".if 1", "(in macro `m' called on line 4)", "`.if' without `.endif'")},
        {".if 1\n.macro m\n.endif\n.endm\nm\n.endif\n", "",
         error_in(3, ".endif", "(in macro `m' called on line 5)", "`.endif' without `.if'")},
        // Labels repeated by two expansions.
        {".macro m\nhere: nop\n.endm\nm\nm\n", "",
         error_in(2, "here: nop", "(in macro `m' called on line 5)", "Label `here' already defined on line 2")},
    };
    for (const source_case& c : cases) check(c);
}

// Line markers of the C preprocessor: later messages name the file and
// line they give, and the lines after them count on from there.
TEST(LineMarkers, NameTheirFileAndLine) {
    const std::string bad = "Unrecognized line\n";
    const source_case cases[] = {
        {"nop\n# 40 \"dma.S\"\nnop\nbogus\n", "", "kovel:dma.S:41: `bogus' Error assembling:\n" + bad + "\n"},
        {"# 7 \"x.S\" 1 3\n\nbogus\n", "", "kovel:x.S:8: `bogus' Error assembling:\n" + bad + "\n"},
        {"#line 12 \"y.S\"\nbogus\n", "", "kovel:y.S:12: `bogus' Error assembling:\n" + bad + "\n"},
        // A marker without a name keeps the file; one inside a false block still counts.
        {"# 5 \"a.S\"\n# 20\nnop\nbogus\n", "", "kovel:a.S:21: `bogus' Error assembling:\n" + bad + "\n"},
        {".if 0\n# 90 \"b.S\"\n.endif\nbogus\n", "", "kovel:b.S:91: `bogus' Error assembling:\n" + bad + "\n"},
        // The second pass and a line named in a message find the marker's lines too.
        {"# 3 \"c.S\"\n.byte 300\n", "2c", "kovel:c.S:3: `.byte 300' Warning:\nValue truncated to fit (300 => 44)\n"},
        {"# 3 \"c.S\"\nl: nop\nl: nop\n", "", "kovel:c.S:4: `l: nop' Error assembling:\nLabel `l' already defined on line 3\n"},
        // Comments that only look like markers stay comments.
        {"# 1 thing to note\n#12\n# 4 \"open\nbogus\n", "", error(4, "bogus", "Unrecognized line\n")},
    };
    for (const source_case& c : cases) check(c);
}

// A source of macro calls takes time in proportion to its calls: four times
// as many take about four times as long (the bound leaves room for noise).
TEST(Macros, TimeIsLinearInTheCalls) {
    const auto source = [](int calls) {
        std::string s = ".macro step r, n\naddi \\r, \\r, \\n\nw\\@: nop\n.endm\n";
        for (int i = 0; i < calls; ++i) s += "step t" + std::to_string(i % 8) + ", " + std::to_string(i % 100) + "\n";
        return s;
    };
    EXPECT_LT(testgen::time_growth(source(10000), source(40000)), 8.0) << "10000 calls against 40000";
}

}  // namespace
