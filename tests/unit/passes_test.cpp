// The two passes: line preparation, labels, directives, layout and messages.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

#include <string>
#include <vector>

#include "kovel.h"
#include "source_messages.h"
#include "kovel_scanner.h"

namespace {

struct assembled {
    int64_t size;
    std::string hex;  // the image, two digits a byte, blank-separated
    std::string messages;
};

assembled assemble(const std::string& source, uint32_t pc = 0x80, const std::string* symbols_in = nullptr,
                   std::string* symbols_out = nullptr) {
    std::vector<uint8_t> image;
    assembled r;
    r.size = kovel::kovel_file(pc, source, "t.s", image, symbols_in, symbols_out, r.messages);
    char b[4];
    for (uint8_t c : image) {
        std::snprintf(b, sizeof b, "%s%02X", r.hex.empty() ? "" : " ", c);
        r.hex += b;
    }
    return r;
}


struct image_case {
    const char* source;
    const char* hex;
    uint32_t pc = 0x80;
    const char* warnings = "";  // the messages, all warnings
};

TEST(Passes, LayoutAndData) {
    const image_case cases[] = {
        {".byte 1\nnop\n", "01 00 00 00 00 00 00 00"},  // padding reads 0
        {".byte 1\n.data\n.byte 2\n", "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02"},
        {".byte 1\n.data\n.byte 2\n", "01 02", 0x8F},  // alignment works on absolute addresses
        {".word 1\n.text\n.byte 2\n", "00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 02", 0x80},
        {".section .foo\n.rodata\n.bss\n.byte 3\n", "03", 0x90},  // already aligned: nothing moves
        {".byte 1\n.ent main\n.byte 2\n", "01 00 00 00 02"},
        {".byte 1\n.entry\n.byte 2\n", "01 00 00 00 02"},
        {".word 4\n.align 8\n.byte 1\n", "00 00 00 04 00 00 00 00 01"},
        {".word 4\n.align 1\n.align 0\n.align 0x4\n.byte 1\n", "00 00 00 04 01"},
        {".byte 1\n.align 5\n.byte 2\n", "01 00 02", 0x80},  // not a power of two: the next multiple
        {".word 0x12345678\n.word -1\n.word5\n", "12 34 56 78 FF FF FF FF 00 00 00 05"},
        {".word 5abc\n.word 010\n", "00 00 00 05 00 00 00 08", 0x80,
         "kovel:t.s:1: `.word 5abc' Warning:\nIgnored text `abc' after `.word 5'\n"},
        {".half 0x1234\n.half -1\n.half 40000\n", "12 34 FF FF 9C 40"},
        {".byte 1\n.half 2\n", "01 00 00 02"},
        {".byte -1\n.byte 255\n.byte -128\n", "FF FF 80"},
        {".single 1.0\n.single -2.5\n.single 0x1p-1\n", "3F 80 00 00 C0 20 00 00 3F 00 00 00"},
        {".single 1e39\n.single -inf\n.single nan\n", "7F 80 00 00 FF 80 00 00 7F C0 00 00"},
        {".single 3.4028235e38\n.single 1e-50\n", "7F 7F FF FF 00 00 00 00"},
        {"# only comments\n\n// and labels\nstart:\n", ""},
    };
    for (const image_case& c : cases) {
        assembled r = assemble(c.source, c.pc);
        EXPECT_EQ(r.hex, c.hex) << c.source;
        EXPECT_EQ(r.size, int64_t(r.hex.empty() ? 0 : (r.hex.size() + 1) / 3)) << c.source;
        EXPECT_EQ(r.messages, c.warnings) << c.source;
    }
}

// Data directives take a list: every value is written, and the first pass
// lays out all of them, so that the labels after a list are right.
TEST(Passes, DataLists) {
    struct row {
        const char* source;
        const char* hex;
        std::string messages = "";
        uint32_t pc = 0x80;
    };
    const row rows[] = {
        {".word 1, -1,0x12345678\n", "00 00 00 01 FF FF FF FF 12 34 56 78"},
        {".half 1 , 2,\t3\n.byte 4,5\nafter:\n.word after\n", "00 01 00 02 00 03 04 05 00 00 00 88"},
        {".word 1, 2\nx: .half x\n", "00 00 00 01 00 00 00 02 00 88"},
        {".byte 7\n.half 1, 2\n.word end\nend:\n", "07 00 00 01 00 02 00 00 00 00 00 8C"},
        // .half and .byte take symbols, also defined further down
        {"x: .half x, y\n.byte x, 0x7f\ny:\n", "00 80 00 86 80 7F"},
        {"x: .byte x\n", "00", warning(1, "x: .byte x", "Value truncated to fit (4096 => 0)"), 0x1000},
        {"x: .half x, 1\n", "10 00 00 01", "", 0x1000},
        {".half 1, 2, 3\n.half x\n.word x\nx:\n", "00 01 00 02 00 03 00 8C 00 00 00 00 00 8C", "", 0x7E},
        // every value that does not fit is named
        {".half 70000, 1, -32769\n.byte 300, -129\n", "11 70 00 01 7F FF 2C 7F",
         warning(1, ".half 70000, 1, -32769", "Value truncated to fit (70000 => 4464)") +
             warning(1, ".half 70000, 1, -32769", "Value truncated to fit (-32769 => 32767)") +
             warning(2, ".byte 300, -129", "Value truncated to fit (300 => 44)") +
             warning(2, ".byte 300, -129", "Value truncated to fit (-129 => 127)")},
        // .word: every value from -2^31 to 2^32-1, in every form
        {".word 0xA4040010\n.word -2147483648, 4294967295\n", "A4 04 00 10 80 00 00 00 FF FF FF FF"},
        {".word -0x80000000, 0xFFFFFFFF, 037777777777, 0x80000000\n",
         "80 00 00 00 FF FF FF FF FF FF FF FF 80 00 00 00"},
        {".word -2147483649\n", "", error(1, ".word -2147483649", "Unable to generate a value for `-2147483649'")},
        {".word 4294967296\n", "", error(1, ".word 4294967296", "Unable to generate a value for `4294967296'")},
        {".word 1, 040000000000\n", "", error(1, ".word 1, 040000000000", "Unable to generate a value for `040000000000'")},
        {".word -0x80000001\n", "", error(1, ".word -0x80000001", "Unable to generate a value for `-0x80000001'")},
        // an empty value among several is an error of the first pass
        {"nop\n.half 1,,2\n.word nowhere\n", "", error(2, ".half 1,,2", "Value 2 of the list is empty")},
        {".word 1,\n", "", error(1, ".word 1,", "Value 2 of the list is empty")},
        {".byte , 1\n", "", error(1, ".byte , 1", "Value 1 of the list is empty")},
        {".byte 1, \t, 2\n", "", error(1, ".byte 1, \t, 2", "Value 2 of the list is empty")},
        // a value that is no number and no symbol: its own text (.word: the name looked for)
        {".half 1, nowhere \n", "", error(1, ".half 1, nowhere", "Unable to generate a value for `nowhere'")},
        {".byte 1, x y\n", "", error(1, ".byte 1, x y", "Unable to generate a value for `x y'")},
        {".word 1, x y\n", "", error(1, ".word 1, x y", "Unable to generate a value for `x'")},
        {".half\n", "", error(1, ".half", "Unable to generate a value for `.half'")},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.source);
        const assembled r = assemble(c.source, c.pc);
        EXPECT_EQ(r.hex, c.hex);
        EXPECT_EQ(r.size, *c.hex ? int64_t((r.hex.size() + 1) / 3) : kovel::KOVEL_SOURCE_ERROR);
        EXPECT_EQ(r.messages, c.messages);
    }
}

// A list splits at the commas outside parentheses and character literals.
TEST(Passes, ListElementsEndAtTopLevelCommas) {
    const std::pair<const char*, size_t> cases[] = {
        {"1, 2", 1},         {"", 0},           {",", 0},           {"(1, 2), 3", 6},    {"((1,2)),3", 7},
        {"(1, (2)", 7},      {"1), 2", 2},      {"',', 3", 3},      {"'\\'', 3", 4},     {"'\\\\', 3", 4},
        {"'(', 3", 3},       {"')', 3", 3},     {"'a, 3", 2},       {"'", 1},            {"x', 'y", 2},
    };
    for (const auto& [list, end] : cases) EXPECT_EQ(kovel::list_element_end(list, 0), end) << list;
    EXPECT_EQ(kovel::list_element_end("1, 2, 3", 2), 4u);
}

TEST(Passes, Warnings) {
    assembled r = assemble(".half 70000\n.byte 300\n.byte 0x7fffffffff\n.half -32769\n.byte 128\n");
    EXPECT_EQ(r.hex, "11 70 2C FF 7F FF 80");
    EXPECT_EQ(r.messages, warning(1, ".half 70000", "Value truncated to fit (70000 => 4464)") +
                              warning(2, ".byte 300", "Value truncated to fit (300 => 44)") +
                              warning(3, ".byte 0x7fffffffff", "Value truncated to fit (2147483647 => -1)") +
                              warning(4, ".half -32769", "Value truncated to fit (-32769 => 32767)"));
}

// The second pass's messages name each line as the first pass read it: its
// number counted over empty, comment and label lines, its text without the
// comment, the line end and the blanks before the line end, or what
// follows a NUL.
TEST(Passes, SecondPassMessagesNameTheirLines) {
    std::string source = "\n# comment\n  .byte 300   # big\r\nx:\n\n  x2: .half 70000 // also\n\t.byte 1\n";
    source += "\t.byte 256";
    source += '\0';
    source += "ignored\n.byte 2\n" + std::string(3, '\n') + "lw t0, 0x10000, sp\n";
    const assembled r = assemble(source);
    // (The first pass's warnings come first.)
    EXPECT_EQ(r.messages, warning(4, "x:", "Label `x' stays at 0x81, but the data after it is aligned to 0x82") +
                              warning(6, "  x2: .half 70000 ",
                                      "Label `x2' stays at 0x81, but the data after it is aligned to 0x82") +
                              warning(3, "  .byte 300   ", "Value truncated to fit (300 => 44)") +
                              warning(6, "  x2: .half 70000 ", "Value truncated to fit (70000 => 4464)") +
                              warning(8, "\t.byte 256", "Value truncated to fit (256 => 0)") +
                              error(13, "lw t0, 0x10000, sp", "immediate value `0x10000' out of range"));
}

TEST(Passes, Labels) {
    // A label takes pc_curr as it stands; what follows its ":" is a text of its own.
    assembled r = assemble(".byte 1\nx: nop\n.word x\nloop: y: .word y\n.word loop\n");
    EXPECT_EQ(r.hex, "01 00 00 00 00 00 00 00 00 00 00 81 00 00 00 8C 00 00 00 8C");
    EXPECT_EQ(r.messages, warning(2, "x: nop", "Label `x' stays at 0x81, but the instruction after it is aligned to 0x84"));

    // The name is everything before the ":", blanks included.
    std::string symbols;
    r = assemble("  my label :\n", 0x80, nullptr, &symbols);
    EXPECT_EQ(symbols, "ADDRESS_START = 0x00000080;\nmy label  = 0x00000080;\n");
    r = assemble("  my label :\n.word my label \n");
    EXPECT_EQ(r.messages, error(2, ".word my label", "Unable to generate a value for `my'"));
    symbols.clear();

    r = assemble("a:\n.word twice\ntwice:\n.word twice\ntwice:\n.word twice\n.word ADDRESS_START\n", 0x100, nullptr,
                 &symbols);
    EXPECT_EQ(r.messages, error(5, "twice:", "Label `twice' already defined on line 3"));
    EXPECT_EQ(symbols, "");

    r = assemble("ADDRESS_START:\n.word 1\n.word ADDRESS_START\n", 0x200);
    EXPECT_EQ(r.messages,
              error(1, "ADDRESS_START:", "Label `ADDRESS_START' would never be found: the name is the start address's"));

    // A label hides a symbol of the same name read from a symbol file.
    std::string in = "ext = 0x1234;\nshadow = 0x5678;\n";
    r = assemble(".word ext\nshadow:\n.word shadow\n", 0x80, &in);
    EXPECT_EQ(r.hex, "00 00 12 34 00 00 00 84");
}

// A name is a label of the source once; a label may hide a symbol of a
// symbol file, but not the start address.
TEST(Passes, LabelsCannotCollide) {
    struct row {
        const char* source;
        std::string messages;
        const char* symbols_in = nullptr;
    };
    const row rows[] = {
        {"a:\nb: nop\na:\n", error(3, "a:", "Label `a' already defined on line 1")},
        {"x: x: nop\n", error(1, "x: x: nop", "Label `x' already defined on line 1")},
        {"\n# c\nloop:\n\n.word loop\n  loop: nop\nloop:\n", error(6, "  loop: nop", "Label `loop' already defined on line 3")},
        // the first name to come again in the source, whatever comes after
        {"a:\nb:\nb:\na:\n", error(3, "b:", "Label `b' already defined on line 2")},
        // a ":" in an instruction's or a directive's text defines no label
        {"a:\naddiu t0, t0, a:b\n.word c:d\nb: c: d:\n# e:\na:\n", error(6, "a:", "Label `a' already defined on line 1")},
        {"a: .word a:b\nb: addiu t0, t0, b:c\nc:\nb:\n", error(4, "b:", "Label `b' already defined on line 2")},
        // names from a symbol file do not count, but the source's own do
        {"a:\nnop\na:\n", error(3, "a:", "Label `a' already defined on line 1"), "a = 0x10;\n"},
        {"ADDRESS_START:\n", error(1, "ADDRESS_START:", "Label `ADDRESS_START' would never be found: the name is the start address's")},
        {"nop\nx: ADDRESS_START: nop\n",
         error(2, "x: ADDRESS_START: nop", "Label `ADDRESS_START' would never be found: the name is the start address's")},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.source);
        const std::string in = c.symbols_in ? c.symbols_in : "";
        const assembled r = assemble(c.source, 0x80, c.symbols_in ? &in : nullptr);
        EXPECT_EQ(r.size, kovel::KOVEL_SOURCE_ERROR);
        EXPECT_EQ(r.messages, c.messages);
    }

    // Names that differ (by a blank, by case, by a character after the
    // start address's name), and names of the symbol file, read twice there
    // or hidden by a label.
    const std::string in = "ext = 0x1234;\ndup = 1;\ndup = 2;\n";
    std::string symbols;
    const assembled r = assemble("a:\na :\nA:\nADDRESS_STARTx:\next: .word ext, dup\n", 0x80, &in, &symbols);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.hex, "00 00 00 80 00 00 00 02");
    EXPECT_EQ(symbols,
              "ADDRESS_START = 0x00000080;\next = 0x00000080;\nADDRESS_STARTx = 0x00000080;\nA = 0x00000080;\n"
              "a  = 0x00000080;\na = 0x00000080;\ndup = 0x00000002;\n");
}

// A label that the alignment of the next data or instruction leaves behind
// keeps its address, with a warning on its line that names both addresses.
TEST(Passes, LabelsBeforePadding) {
    struct row {
        const char* source;
        const char* hex;
        std::string messages;
        std::string symbols;
        uint32_t pc = 0x80;
    };
    const std::string head = "ADDRESS_START = 0x00000080;\n";
    const row rows[] = {
        {"x: .byte 1\ny: .half 2\n", "01 00 00 02",
         warning(2, "y: .half 2", "Label `y' stays at 0x81, but the data after it is aligned to 0x82"),
         head + "y = 0x00000081;\nx = 0x00000080;\n"},
        {".byte 1\ny:\n  z: .word 2\n", "01 00 00 00 00 00 00 02",
         warning(2, "y:", "Label `y' stays at 0x81, but the data after it is aligned to 0x84") +
             warning(3, "  z: .word 2", "Label `z' stays at 0x81, but the data after it is aligned to 0x84"),
         head + "z = 0x00000081;\ny = 0x00000081;\n"},
        {"nop\n.byte 1\nx: y: .half 1\n", "00 00 00 00 01 00 00 01",
         warning(3, "x: y: .half 1", "Label `x' stays at 0x85, but the data after it is aligned to 0x86") +
             warning(3, "x: y: .half 1", "Label `y' stays at 0x85, but the data after it is aligned to 0x86"),
         head + "y = 0x00000085;\nx = 0x00000085;\n"},
        {".byte 1\nw: .byte 2\n  x: # c\n\n y: z:\nnop\n", "01 02 00 00 00 00 00 00",
         warning(3, "  x: ", "Label `x' stays at 0x82, but the instruction after it is aligned to 0x84") +
             warning(5, " y: z:", "Label `y' stays at 0x82, but the instruction after it is aligned to 0x84") +
             warning(5, " y: z:", "Label `z' stays at 0x82, but the instruction after it is aligned to 0x84"),
         head + "z = 0x00000082;\ny = 0x00000082;\nx = 0x00000082;\nw = 0x00000081;\n"},
        {".half 1\ny:\n\n# c\n.single 1.0\n", "00 01 00 00 3F 80 00 00",
         warning(2, "y:", "Label `y' stays at 0x82, but the data after it is aligned to 0x84"),
         head + "y = 0x00000082;\n"},
        {"y: nop\n", "00 00 00 00 00 00 00",
         warning(1, "y: nop", "Label `y' stays at 0x81, but the instruction after it is aligned to 0x84"),
         "ADDRESS_START = 0x00000081;\ny = 0x00000081;\n", 0x81},
        // nothing moves: no warning
        {".byte 1\ny: .byte 2\n.half 1, 2\nz: .half 3\n.word 4\nw: .word 5\n", "01 02 00 01 00 02 00 03 00 00 00 04 00 00 00 05",
         "", head + "w = 0x0000008c;\nz = 0x00000086;\ny = 0x00000081;\n"},
        // a label before a directive that aligns on purpose, or at the end
        {".byte 1\ny: .align 4\n.word 1\nz: .ent f\nnop\n.byte 2\nw:\n", "01 00 00 00 00 00 00 01 00 00 00 00 02", "",
         head + "w = 0x0000008d;\nz = 0x00000088;\ny = 0x00000081;\n"},
        {".byte 1\ny: .data\nnop\n", "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "",
         head + "y = 0x00000081;\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.source);
        std::string symbols;
        const assembled r = assemble(c.source, c.pc, nullptr, &symbols);
        EXPECT_EQ(r.hex, c.hex);
        EXPECT_EQ(r.messages, c.messages);
        EXPECT_EQ(symbols, c.symbols);
    }
}

TEST(Passes, SourceErrors) {
    struct row {
        const char* source;
        std::string messages;
    };
    const std::string long_name(64, 'n');
    const std::string long_line(511, ' ');
    const row rows[] = {
        {"nop\nbogus\n", error(2, "bogus", "Unrecognized line\n")},
        {"ADD $1, $2, $3\n", error(1, "ADD $1, $2, $3", "Unrecognized line\n")},
        {".end foo\n", error(1, ".end foo", "Unrecognized line\n")},
        {".globl foo\n", error(1, ".globl foo", "Unrecognized line\n")},
        {"x: .globl foo\n", error(1, "x: .globl foo", "Unrecognized line\n")},
        // An instruction comes first: a ":" in its operands reaches the encoder.
        {"addiu t0, t0, a:b\n", error(1, "addiu t0, t0, a:b", "`a:b' is not a valid immediate value")},
        {"x: addiu t0, t0, a:b\n", error(1, "x: addiu t0, t0, a:b", "`a:b' is not a valid immediate value")},
        {"  : nop\n", error(1, "  : nop", "Empty label")},
        {".align x\n", error(1, ".align x", "Invalid alignment `x'")},
        {".align\n", error(1, ".align", "Invalid alignment `'")},
        {".align 0x100000000\n", error(1, ".align 0x100000000", "Invalid alignment `0x100000000'")},
        {".align 0x80000000\n", error(1, ".align 0x80000000", "Invalid alignment `0x80000000'")},  // beyond 32 signed bits
        {".align -4\n", error(1, ".align -4", "Invalid alignment `-4'")},
        {".word 0x100000000\n", error(1, ".word 0x100000000", "Unable to generate a value for `0x100000000'")},
        {".word nowhere  # c\n", error(1, ".word nowhere  ", "Unable to generate a value for `nowhere'")},
        {".half x\n", error(1, ".half x", "Unable to generate a value for `.half x'")},
        {".half 0x80000000\n", error(1, ".half 0x80000000", "Unable to generate a value for `.half 0x80000000'")},
        {".byte x\n", error(1, ".byte x", "Unable to generate a value for `.byte x'")},
        {".single x\n", error(1, ".single x", "Unable to generate a value for `.single x'")},
        {".single 1e400\n", error(1, ".single 1e400", "Unable to generate a value for `.single 1e400'")},
        // "#" wins over "//"; the line is quoted after comment removal.
        {"bogus // a # b\n", error(1, "bogus // a ", "Unrecognized line\n")},
        {"bogus // a\n", error(1, "bogus ", "Unrecognized line\n")},
        // The line end and the white space before it go; a last line without one is kept as read.
        {"nop\r\n  bogus \t\r\n", error(2, "  bogus", "Unrecognized line\n")},
        {"nop\nbogus  ", error(2, "bogus  ", "Unrecognized line\n")},
    };
    for (const row& r : rows) {
        assembled a = assemble(r.source);
        EXPECT_EQ(a.size, kovel::KOVEL_SOURCE_ERROR) << r.source;
        EXPECT_EQ(a.hex, "") << r.source;
        EXPECT_EQ(a.messages, r.messages) << r.source;
    }
}

TEST(Passes, Limits) {
    const std::string name63(63, 'n'), name64(64, 'n');
    assembled r = assemble(name63 + ":\n.word " + name63 + "\n");
    EXPECT_EQ(r.hex, "00 00 00 80");
    r = assemble("nop\n" + name64 + ": nop\n");
    EXPECT_EQ(r.messages, error(2, name64 + ": nop", "Label name `" + name64 + "' is longer than 63 characters"));

    const std::string line510 = ".word 7" + std::string(503, ' ');
    ASSERT_EQ(line510.size(), 510u);
    r = assemble(line510 + "\n" + line510);
    EXPECT_EQ(r.hex, "00 00 00 07 00 00 00 07");
    const std::string line511 = line510 + " ";
    r = assemble("nop\n" + line511 + "\n");
    EXPECT_EQ(r.messages, error(2, line510, "Line too long (more than 510 characters)"));
    r = assemble(line511);  // without a line end too
    EXPECT_EQ(r.size, kovel::KOVEL_SOURCE_ERROR);

    // Text stops at a NUL byte.
    r = assemble(std::string(".byte 5\0junk\nnop\n", 17));
    EXPECT_EQ(r.hex, "05 00 00 00 00 00 00 00");
}

TEST(Passes, NamesThatLookLikeNumbersAreNamesFirst) {
    // Labels named 10 and 0x20: every evaluator that looks symbols up finds
    // them before it reads a number; .word reads its number first.
    assembled r = assemble(
        "10:\n nop\n beq r0, r0, 10\n addiu t0, t0, 10\n .word 10\n"
        "0x20:\n j 0x20\n lui t1, %hi(0x20)\n ori t1, t1, %lo(0x20)\n");
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.hex,
              "00 00 00 00 10 00 FF FE 25 08 00 80 00 00 00 0A "
              "08 00 00 24 3C 09 00 00 35 29 00 90");
    // From a symbol file, with a sign in front.
    const std::string in = "-5 = 0x40;\n+7 = 0x44;\n";
    r = assemble(" addiu t0, t0, -5\n addiu t0, t0, +7\n addiu t0, t0, -6\n", 0x80, &in);
    EXPECT_EQ(r.hex, "25 08 00 40 25 08 00 44 25 08 FF FA");
}

TEST(Passes, AddressArithmeticWraps) {
    assembled r = assemble(".byte 1\n.align 8\n.word ADDRESS_START\n", 0xFFFFFFFD);
    EXPECT_EQ(r.hex, "01 00 00 FF FF FF FD");
    std::string symbols;
    r = assemble(".word 1\nend:\n", 0xFFFFFFFC, nullptr, &symbols);
    EXPECT_EQ(symbols, "ADDRESS_START = 0xfffffffc;\nend = 0x00000000;\n");
}

TEST(Dispatch, OpcodeTableLookup) {
    EXPECT_NE(kovel::find_mnemonic("nop", 3), nullptr);
    EXPECT_STREQ(kovel::find_mnemonic("break", 5)->name, "break");
    EXPECT_EQ(rsp::F_FUNCT.get(kovel::find_mnemonic("breakx", 5)->match), rsp::FN_BREAK);  // only the length counts
    EXPECT_EQ(kovel::find_mnemonic("NOP", 3), nullptr);
    EXPECT_EQ(kovel::find_mnemonic("", 0), nullptr);
    EXPECT_EQ(rsp::F_RT.get(kovel::find_mnemonic("bgezal", 6)->match), rsp::RI_BGEZAL);
    EXPECT_EQ(kovel::find_mnemonic("nopnopnop", 9), nullptr);

    // The first word of a text is its mnemonic.
    EXPECT_EQ(assemble("  nop\n").hex, "00 00 00 00");
    EXPECT_EQ(assemble("nop\tx\n").hex, "00 00 00 00");
    EXPECT_EQ(assemble("nop,\n").messages, error(1, "nop,", "Unrecognized line\n"));
    EXPECT_EQ(assemble("nop:\n").size, 0);
    // Only the first 255 characters of an instruction's text are examined.
    EXPECT_EQ(assemble("jr" + std::string(251, ' ') + "ra\n").hex, "03 E0 00 08");
    const std::string cut = "jr" + std::string(252, ' ') + "ra";
    EXPECT_EQ(assemble(cut + "\n").messages, error(1, cut, "`r' is not a valid register"));
    const std::string gone = "jr" + std::string(253, ' ') + "ra";
    EXPECT_EQ(assemble(gone + "\n").messages, error(1, gone, "Syntax error: missing paramater"));
}

// A line reads the same whether it ends the source or more text follows it
// (the dispatch reads ahead of the line where the source allows).
TEST(Dispatch, ALineReadsAlikeWhereverItStands) {
    std::vector<std::string> lines = {
        "nop", "nop#c", "nop//c", "nop\t# c", "break", "break 3", "addu t0, t1, t2", "addu\tt0,t1,t2",
        "addu\vt0,\ft1,\rt2", "sltiu\t$18, $at, 21882", "lw ra, 0xFFFC, sp", "jr ra", "mtc0 t0, SP_STATUS",
        "vmudh $v1, $v2, $v3", "nopnop", "nopnopnop t0", "nop:", "x: nop", "x:nop", "x:\tjr ra",
        "aaaaaaaaaaaaaaaa: nop", "aaaaaaaaaaaaaaaaa", "addu", "addu ", ".word 3", ".byte 1", "y: bgezal t0, y",
        // the commas between operands, with and without blanks around them
        "addu t0 , t1 ,t2", "addu t0,\tt1\t,\tt2", "addu t0,,t1", "addu t0, t1,", "addu t0 t1 t2", "addu ,t0",
        "addu t0, t1, t2, t3", "addu t0,t1,t2x y", "lw t0, 4 , sp", "y: beq t0, t1,", "y: beq t0, t1, y ,",
        "lui t0 ,", "jr  ra ,", "addu t0,\v t1,\f t2",
    };
    // Operand tokens of every length around the 16-byte steps and the
    // limits of their kinds (31 and 63 characters).
    for (size_t n : {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 80}) {
        lines.push_back("addu t0, t1, $" + std::string(n - 1, '0') + "7");
        lines.push_back("lui t0, 0x" + std::string(n - 1, '0') + "5");
        lines.push_back("ori " + std::string(n, 'q') + " , t0 ,7");
        lines.push_back("j L" + std::string(n, 'x'));
    }
    const std::string after = "\n# sixteen bytes and more follow the line\n";
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const assembled last = assemble(line + "\n");
        const assembled first = assemble(line + after);
        const assembled middle = assemble("nop\n" + line + after);
        EXPECT_EQ(first.size, last.size);
        EXPECT_EQ(first.hex, last.hex);
        EXPECT_EQ(first.messages, last.messages);
        EXPECT_EQ(middle.size, last.size < 0 ? last.size : last.size + 4);
        EXPECT_EQ(middle.hex, last.size < 0 ? "" : last.hex.empty() ? "00 00 00 00" : "00 00 00 00 " + last.hex);
    }
    EXPECT_EQ(assemble("addu\vt0,\ft1,\rt2").hex, "01 2A 40 21");
    EXPECT_EQ(assemble("x:\tjr ra" + after).hex, "03 E0 00 08");
    EXPECT_EQ(assemble("nopnopnop t0" + after).messages, error(1, "nopnopnop t0", "Unrecognized line\n"));
}

// Line numbers are 64 bits wide: past 2^31 a message names the line's own
// number, both as the line reader counts lines and where the line of a
// message is found again by counting line ends on from a line whose number
// is known. (A source of 2^31 lines takes minutes to assemble, so the state
// is set where such a source brings it.)
TEST(Messages, LineNumbersPast2To31) {
    std::string messages;
    const std::string source = "nop\nnop\n.half 70000\n";
    kovel::assembler a("t.s", source, 0x80, messages);
    a.line_number = (int64_t(1) << 32) + 5;
    a.line_text = "nop";
    kovel::WARNING(a, "counted");
    EXPECT_EQ(messages, "kovel:t.s:4294967301: `nop' Warning:\ncounted\n");
    messages.clear();
    a.passes.counted_at = 0;  // the source's first line is line 2^31 - 1
    a.passes.counted_line = INT32_MAX;
    a.passes.line_at = source.find(".half");
    a.passes.line_pending = true;
    EXPECT_THROW(kovel::ERROR(a, "found again"), kovel::source_error);
    EXPECT_EQ(messages, "kovel:t.s:2147483649: `.half 70000' Error assembling:\nfound again\n");
}

}  // namespace
