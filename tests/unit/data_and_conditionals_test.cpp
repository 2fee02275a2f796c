// Space, fill, text and origin directives; conditional assembly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovel.h"
#include "source_messages.h"

namespace {

// Runs small assembler sources through kovel and compares the whole outcome with what each row
// expects: the image bytes, the message text and the returned size. The tests hold tables of these
// rows and hand them one at a time to check, which shares nothing between calls, so the order of
// rows is free. Successful rows name their bytes, warnings may accompany bytes, and an error
// leaves the image empty.
struct source_case {
    std::string source;
    std::string hex;       // the image, two digits a byte, none between
    std::string messages;  // an error makes no image
};

// Assembles one row at origin 0x80 under the file name t.s, turns the image into hex text and
// compares all three results. Each expectation prints the source, because the rows have no names.
// EXPECT rather than ASSERT lets one run report wrong bytes and wrong messages together.
void check(const source_case& c) {
    std::vector<uint8_t> image;
    std::string messages;
    const int64_t size = kovel::kovel_file(0x80, c.source, "t.s", image, nullptr, nullptr, messages);
    std::string hex;
    // Two hex digits and the terminating null; snprintf rewrites it for each byte.
    char b[3];
    for (uint8_t x : image) {
        std::snprintf(b, sizeof b, "%02x", x);
        hex += b;
    }
    EXPECT_EQ(hex, c.hex) << c.source;
    EXPECT_EQ(messages, c.messages) << c.source;
    // The expected return value is derived from the messages: if the word Error occurs, it is
    // KOVEL_SOURCE_ERROR, otherwise the byte count. A warning must therefore never contain that
    // word, or its row would expect a failure code.
    EXPECT_EQ(size, messages.find("Error") == std::string::npos ? int64_t(image.size()) : kovel::KOVEL_SOURCE_ERROR)
        << c.source;
}

TEST(SpaceAndText, Directives) {
    // Origin 0x80 explains the addresses: `.space N * 2` with N = 4 fills 8 bytes, so `end` is
    // 0x88, and `x: .org x + 2` moves from 0x80 to 0x82 by writing two zero bytes. `.fill 1, 8,
    // -1` gives 00000000ffffffff, as only the low four bytes carry the value. 300 becomes 44
    // (0x2c) with a warning, but a size of 0 writes nothing and warns of nothing. Sizes must be
    // known where they are used, so a label defined further down is invalid.
    const source_case cases[] = {
        {".space 3\n.byte 1\n.skip 2, 0xff\n", "00000001ffff", ""},
        {"N = 4\n.space N * 2\nend: .word end\n", "000000000000000000000088", ""},
        {".byte 1\n.space 0\n.byte 2\n", "0102", ""},
        // count, size (1, at most 8) and value, most significant first; above 4 bytes the high ones are 0.
        {".fill 2, 2, 0x1234\n.fill 1, 8, -1\n.fill 3\n.fill 2, 3, 0x123456\n",
         "1234123400000000ffffffff000000123456123456", ""},
        {".fill 2, 1, 300\n", "2c2c", warning(1, ".fill 2, 1, 300", "Value truncated to fit (300 => 44)")},
        {".ascii \"ab\\n\\x41\\101\\0\", \"c\"\n.asciiz \"hi\", \"\"\n", "61620a414100636869 0000", ""},
        {".ascii \"\\\\\\\"\\'\\t\"\n", "5c222709", ""},
        // .org goes to an address, never back; the bytes between are the fill byte.
        {".org 0x84\n.byte 9\n.org 0x88, 0xee\n.byte 7\n.org 0x89\n", "0000000009eeeeee07", ""},
        {"x: .org x + 2\n.byte 1\n", "000001", ""},
        // Errors.
        {".byte 1\n.org 0x80\n", "", error(2, ".org 0x80", "`.org' to 0x80 is below the current address 0x81")},
        {".space -1\n", "", error(1, ".space -1", "Invalid size `-1'")},
        {".space later\nlater: nop\n", "", error(1, ".space later", "Invalid size `later'")},
        {".space\n", "", error(1, ".space", "Syntax error: `.space' takes a size and perhaps a fill byte")},
        {".fill 1, 9\n", "", error(1, ".fill 1, 9", "Invalid fill size `9' (at most 8)")},
        {".fill\n", "", error(1, ".fill", "Syntax error: `.fill' takes a count, perhaps a size and a value")},
        {".ascii \"abc\n", "", error(1, ".ascii \"abc", "Missing terminating `\"' of `\"abc'")},
        {".ascii abc\n", "", error(1, ".ascii abc", "Syntax error: a string in double quotes is missing at `abc'")},
        {".ascii\n", "", error(1, ".ascii", "Syntax error: a string in double quotes is missing")},
        {".ascii \"a\", \n", "", error(1, ".ascii \"a\",", "Syntax error: a string in double quotes is missing")},
        {".fill 3, 0, 300\n.byte 1\n", "01", ""},  // a size of 0 writes nothing
        {".ascii \"a\" \"b\"\n", "",
         error(1, ".ascii \"a\" \"b\"", "Syntax error: `,' or the end of the line expected at `\"b\"'")},
        {".ascii \"a\\q\"\n", "", error(1, ".ascii \"a\\q\"", "Unknown escape `\\q' in a string")},
        {".ascii \"\\x\"\n", "", error(1, ".ascii \"\\x\"", "Escape `\\x' without a hexadecimal digit")},
        {".ascii \"\\777\"\n", "", error(1, ".ascii \"\\777\"", "Escape `\\777' does not fit a byte")},
        {".space 0x100000001\n", "", error(1, ".space 0x100000001", "Image too large (more than 4294967296 bytes)")},
    };
    // Taken by value because the table is const and the next line edits the row.
    for (source_case c : cases) {
        // Rows may put spaces between groups of bytes to be readable; check builds its hex without
        // them, so they have to go before the comparison.
        std::erase(c.hex, ' ');
        check(c);
    }
}

TEST(Conditionals, TakeOneBranch) {
    const source_case cases[] = {
        {"A = 1\n.if A\n.byte 1\n.else\n.byte 2\n.endif\n.byte 3\n", "0103", ""},
        {"A = 0\n.if A\n.byte 1\n.elseif A + 1\n.byte 2\n.elseif 1\n.byte 3\n.else\n.byte 4\n.endif\n", "02", ""},
        {".if 0\n.byte 1\n.elseif 0\n.byte 2\n.else\n.byte 4\n.endif\n", "04", ""},
        {".ifdef X\n.byte 1\n.endif\n.ifndef X\n.byte 2\n.endif\nX = 1\n.ifdef X\n.byte 3\n.endif\n", "0203", ""},
        // Only what is defined above counts.
        {"l: nop\n.ifdef l\n.half 1\n.endif\n.ifdef m\n.half 2\n.endif\n.half 3\nm: nop\n", "00000000 0001 0003 00000000",
         ""},
        // Nested: a branch not taken reads only the conditionals in it (another
        // assembler's among them), evaluates nothing, and lays out nothing.
        {".if 0\n.if undefined_thing\nbogus line\n.ifc a,b\n.endif\n.endif\n.byte 5\n.endif\n.byte 6\n", "06", ""},
        {".if 1\n.if 0\n.byte 1\n.else\n.byte 2\n.endif\n.endif\n", "02", ""},
        // A label in a branch not taken is not defined.
        {".if 0\nx: nop\n.endif\nx: nop\n.word x\n", "0000000000000080", ""},
        {"y: nop\n.if 0\nx: nop\n.endif\nz: nop\ny: nop\n", "", error(6, "y: nop", "Label `y' already defined on line 1")},
        // Errors.
        {".if 1\nnop\n", "", error(1, ".if 1", "`.if' without `.endif'")},
        {".if 1\n.if 0\n.endif\n", "", error(1, ".if 1", "`.if' without `.endif'")},
        {".endif\n", "", error(1, ".endif", "`.endif' without `.if'")},
        {".else\n", "", error(1, ".else", "`.else' without `.if'")},
        {".elseif 1\n", "", error(1, ".elseif 1", "`.elseif' without `.if'")},
        {".if 1\n.else\n.else\n.endif\n", "", error(3, ".else", "`.else' after `.else' (on line 1)")},
        {".if 1\n.else\n.elseif 1\n.endif\n", "", error(3, ".elseif 1", "`.elseif' after `.else' (on line 1)")},
        {".if later\nlater: nop\n.endif\n", "", error(1, ".if later", "Invalid condition `later'")},
        {".if 1/0\n.endif\n", "", error(1, ".if 1/0", "Division by zero in `1/0'")},
        {".ifdef\n.endif\n", "", error(1, ".ifdef", "Syntax error: a name is missing")},
        {".ifc a,b\n.endif\n", "", error(1, ".ifc a,b", "Unrecognized line\n")},
    };
    for (source_case c : cases) {
        std::erase(c.hex, ' ');
        check(c);
    }
}

// A line the C preprocessor would read stays a comment, with a warning
// that names what does its job here; prose after "# " and line markers do not.
TEST(PreprocessorLines, AreCommentsWithAWarning) {
    // The start shared by all these warnings; a row adds the directive's name, the closing quote
    // and the advice for it.
    const std::string comment = "C preprocessor line `#";
    // Since `#if 0` is only a comment, the `.byte 1` below it is still assembled, and the row
    // expects 01 together with two warnings in source order. The name must follow `#` directly, be
    // a whole word and begin the line: `#defines`, `# define` and `nop # define` give no warning.
    const source_case cases[] = {
        {"#define X 5\nnop\n", "00000000",
         warning(1, "#define X 5", comment + "define' is read as a comment: define a constant with `=', `.equ' or `.set'")},
        {"  #if 0\n.byte 1\n#endif\n", "01",
         warning(1, "  #if 0", comment + "if' is read as a comment: kovel's conditional is `.if'") +
             warning(3, "#endif", comment + "endif' is read as a comment: kovel's conditional is `.endif'")},
        {"#include \"x.h\"\n", "",
         warning(1, "#include \"x.h\"",
                 comment + "include' is read as a comment: kovel's include is `.include'")},
        {"#ifdef A\n#ifndef B\n#elif C\n#else\n#undef D\n", "",
         warning(1, "#ifdef A", comment + "ifdef' is read as a comment: kovel's conditional is `.ifdef'") +
             warning(2, "#ifndef B", comment + "ifndef' is read as a comment: kovel's conditional is `.ifndef'") +
             warning(3, "#elif C", comment + "elif' is read as a comment: kovel's conditional is `.elseif'") +
             warning(4, "#else", comment + "else' is read as a comment: kovel's conditional is `.else'") +
             warning(5, "#undef D", comment + "undef' is read as a comment: `.set' sets a constant again")},
        {"# if the queue is full\n# 12 \"dma.S\"\n#defines\n#iffy\n# define\nnop # define\n", "00000000", ""},
        // In a branch not taken, nothing is read.
        {".if 0\n#define X\n.endif\n", "", ""},
    };
    // These rows have no spaces in their hex, so they can be passed on by reference without the
    // stripping done in the other tests.
    for (const source_case& c : cases) check(c);
}

}  // namespace
