// Local labels: numeric labels ("1:", defined any number of times, named by
// "1b" and "1f"), how a plain number reads beside them, and "@@name" labels
// within the scope between two other labels. From 0x80.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_words.h"
#include "kovel.h"
#include "source_messages.h"
#include "time_growth.h"

namespace {

struct result {
    int64_t size;
    std::string image;
    std::string messages;
};

result assemble(const std::string& source, std::string* symbols = nullptr) {
    std::vector<uint8_t> image;
    result r;
    r.size = kovel::kovel_file(0x80, source, "t.s", image, nullptr, symbols, r.messages);
    r.image.assign(image.begin(), image.end());
    return r;
}

struct row {
    const char* what;
    const char* source;
    std::vector<uint32_t> image;  // empty: the source is an error
    std::string messages;
};

void expect_rows(const std::vector<row>& rows) {
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const result r = assemble(c.source);
        EXPECT_EQ(r.messages, c.messages);
        if (c.image.empty()) {
            EXPECT_EQ(r.size, kovel::KOVEL_SOURCE_ERROR);
        } else {
            EXPECT_EQ(r.image, words(c.image));
        }
    }
}

TEST(LocalLabels, NumericReferences) {
    expect_rows({
        {"branches: several definitions, the nearest before and after, the same line",
         "1: nop\n"
         " beq r0, r0, 1b\n"     // 0x84 -> 0x80
         "1: nop\n"
         " beq r0, r0, 1b\n"     // 0x8c -> 0x88
         " bne r0, r0, 1f\n"     // 0x90 -> 0x98
         " nop\n"
         "1: bgtz t0, 1b\n"      // this line's 1: 0x98
         " blez t0, 1f\n"        // the next line's, not the one above
         "1: nop\n",
         {0, 0x1000FFFE, 0, 0x1000FFFE, 0x14000001, 0, 0x1D00FFFF, 0x19000000, 0},
         ""},
        {"two numbers apart, and a number of several digits",
         "1: nop\n2: nop\n10: nop\n beq r0, r0, 2b\n beq r0, r0, 1b\n beq r0, r0, 10b\n"
         "2: nop\n bne r0, r0, 2b\n",
         {0, 0, 0, 0x1000FFFD, 0x1000FFFB, 0x1000FFFC, 0, 0x1400FFFE},
         ""},
        {"jumps", "1: nop\n j 1b\n jal 1f\n1: nop\n", {0, 0x08000020, 0x0C000023, 0}, ""},
        {"immediates: halves and an expression",
         "1: lui t0, %hi(1f)\n ori t0, t0, %lo(1f)\n addiu t1, zero, 1f-1b\n1: nop\n",
         {0x3C080000, 0x3508008C, 0x2409000C, 0},
         ""},
        {".word, alone, in a list and in an expression", "1: .word 1b, 1f, 1b+4\n1: nop\n", {0x80, 0x8C, 0x84, 0}, ""},
        {"a first-pass value from the labels above",
         "1: nop\n2: .space 2b-1b\n.if 1b == 0x80\n.word 5\n.endif\n",
         {0, 0, 5},
         ""},
        {"a label in a block left out is not defined",
         "1: nop\n.if 0\n1: nop\n.endif\n beq r0, r0, 1b\n",
         {0, 0x1000FFFE},
         ""},
        {"numbers that are no references", " addiu t0, zero, 0x1f\n addiu t0, zero, 0b1\n .word 1bx\n",
         {0x2408001F, 0x24080001, 1},
         warning(3, " .word 1bx", "Ignored text `bx' after `.word 1'")},
        {"1f with no definition below", "1: nop\n beq r0, r0, 1f\n", {},
         error(2, " beq r0, r0, 1f", "No label `1' below this line for `1f'")},
        {"1b with no definition above (it stands below)", " addiu t0, zero, 1b\n1: nop\n", {},
         error(1, " addiu t0, zero, 1b", "No label `1' on this line or above it for `1b'")},
        {"a number with no label at all", " .word 3f\n", {}, error(1, " .word 3f", "No label `3' below this line for `3f'")},
        {"in an expression", "1: nop\n .word 1b + 2f\n", {},
         error(2, " .word 1b + 2f", "No label `2' below this line for `2f'")},
        {"the first pass knows no label below", "1: nop\n.space 1f-1b\n1: nop\n", {},
         error(2, ".space 1f-1b", "Undefined symbol `1f' in `1f-1b'")},
    });
}

TEST(LocalLabels, PlainNumbers) {
    expect_rows({
        {"defined once, never written 10b/10f: a label as ever", "10: nop\n addiu t0, zero, 10\n",
         {0, 0x24080080}, ""},
        {"defined twice: the number, and no repeat", "10: nop\n addiu t0, zero, 10\n10: nop\n",
         {0, 0x2408000A, 0}, ""},
        {"defined once and written 10b further down: the number, as GNU as reads it",
         "10: nop\n addiu t0, zero, 10\n lui t0, %hi(10)\n addiu t0, zero, (10)\n beq r0, r0, 10b\n",
         {0, 0x2408000A, 0x3C080000, 0x2408000A, 0x1000FFFB},
         ""},
        // A constant is a value of the layout: both passes read the number.
        {"the number in the first pass too, above the label and below it",
         "X = 4\n addiu t0, zero, 4\n4: nop\nY = 4\n .space X + Y\n bne r0, r0, 4b\n",
         {0x24080004, 0, 0, 0, 0x1400FFFC},
         ""},
        {"written 10f only in a comment or a string: a label as ever",
         "10: nop\n addiu t0, zero, 10  # 10f\n addiu t0, zero, 10  // 10b\n .ascii \"10b\", \"\\\"10f\"\n"
         " .align 2\n",
         {0, 0x24080080, 0x24080080, 0x31306222, 0x31306600},
         ""},
        {"written 10b in a block that .if leaves out: local all the same",
         "10: nop\n.if 0\n beq r0, r0, 10b\n.endif\n addiu t0, zero, 10\n",
         {0, 0x2408000A},
         ""},
        {".word reads the number first, with or without local labels", "10: nop\n10: .word 10\n", {0, 10}, ""},
        // A label written 1b has no symbol record: the repeat is matched
        // to the lines of the records all the same.
        {"a label defined twice beside one written 1b",
         "1: nop\n beq r0, r0, 1b\nfoo: nop\n2: nop\nfoo: nop\n1: nop\n2: nop\n", {},
         error(5, "foo: nop", "Label `foo' already defined on line 3")},
    });
    // A label defined once when the first pass reads a layout value, and
    // again below it: the passes disagree, and the run says so.
    const result twice = assemble("1: nop\nX = 1\n.space X\n1: nop\n");
    EXPECT_EQ(twice.size, kovel::KOVEL_FAILED);
    EXPECT_EQ(twice.messages.rfind("The two passes laid out the source differently: ", 0), 0u) << twice.messages;
    // A symbol read with -X is hidden by the label of its name, which is
    // local: a plain 1 is the number.
    const std::string in = "1 = 0x44;\n";
    std::vector<uint8_t> image;
    std::string messages;
    ASSERT_GT(kovel::kovel_file(0x80, "1: nop\n addiu t0, zero, 1\n beq r0, r0, 1b\n", "t.s", image, &in, nullptr,
                                messages),
              0)
        << messages;
    EXPECT_EQ(messages, "");
    EXPECT_EQ(std::string(image.begin(), image.end()), words({0, 0x24080001, 0x1000FFFD}));
}

TEST(LocalLabels, ScopedLabels) {
    expect_rows({
        {"one name in two scopes, each found in its own",
         "copy: nop\n@@loop: nop\n bgtz t1, @@loop\nfill: nop\n@@loop: nop\n bne a1, a2, @@loop\n",
         {0, 0, 0x1D20FFFE, 0, 0, 0x14A6FFFE},
         ""},
        {"an ordinary label starts a scope on its own line; a numeric one starts none",
         "a: nop\n@@x: nop\nb: beq r0, r0, @@x\n@@x: nop\n1: beq r0, r0, @@x\n",
         {0, 0, 0x10000000, 0, 0x1000FFFE},
         ""},
        {"in expressions, halves, .word and jumps",
         "a: nop\n@@x: nop\n lui t0, %hi(@@x)\n ori t0, t0, %lo(@@x)\n .word @@x+4, @@x\n j @@x\n",
         {0, 0, 0x3C080000, 0x35080084, 0x88, 0x84, 0x08000021},
         ""},
        {"a reference above the definition in its scope", "a: beq r0, r0, @@x\n nop\n@@x: nop\n", {0x10000001, 0, 0},
         ""},
        {"not in its scope, defined once elsewhere: that one, with a warning",
         "a: nop\n@@l: nop\nb: beq r0, r0, @@l\n",
         {0, 0, 0x1000FFFE},
         warning(3, "b: beq r0, r0, @@l", "Local label `@@l' is not defined in this scope: the one on line 2 is used")},
        {"not in its scope, defined in two others", "a: nop\n@@l: nop\nb: nop\n@@l: nop\nc: beq r0, r0, @@l\n", {},
         error(5, "c: beq r0, r0, @@l", "Local label `@@l' is not defined in this scope (it is in 2 others)")},
        {"defined twice in one scope", "a: nop\n@@l: nop\n nop\n@@l: nop\n", {},
         error(4, "@@l: nop", "Label `@@l' already defined on line 2")},
        {"never defined: as any undefined name", "a: beq r0, r0, @@y\n", {},
         error(1, "a: beq r0, r0, @@y", "`@@y' is not a valid branch")},
    });
}

// As any label, a local label hides a symbol of its name read with -X.
TEST(LocalLabels, HideSymbolsReadFromAFile) {
    const std::string in = "@@x = 0x40;\n1 = 0x44;\n";
    std::vector<uint8_t> image;
    std::string messages;
    ASSERT_GT(kovel::kovel_file(0x80, "a: nop\n@@x: nop\n beq r0, r0, @@x\n1: beq r0, r0, 1b\n", "t.s", image, &in,
                                nullptr, messages),
              0)
        << messages;
    EXPECT_EQ(std::string(image.begin(), image.end()), words({0, 0, 0x1000FFFE, 0x1000FFFF}));
}

// The symbol file leaves local labels out: numbers defined twice or written
// as Nb/Nf, and every @@ label; a number defined once and never written so
// is an ordinary label.
TEST(LocalLabels, LeftOutOfTheSymbolFile) {
    std::string symbols;
    const result r = assemble("start: nop\n1: nop\n1: nop\n2: nop\n beq r0, r0, 2b\n nop\n3: nop\n@@x: nop\n", &symbols);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(symbols, "ADDRESS_START = 0x00000080;\n3 = 0x00000098;\nstart = 0x00000080;\n");
}

// Many labels, each looked up while the first pass adds the next, "@@"
// labels in as many scopes, and as many warnings about them: time in
// proportion to the labels (four times as many, about four times as long).
TEST(LocalLabels, TimeIsLinearInTheLabels) {
    const auto labels_read_at_once = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "f" + std::to_string(i) + ": nop\n li t0, f" + std::to_string(i) + "\n";
        return s;
    };
    const auto scopes = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "f" + std::to_string(i) + ":\n@@x: nop\n b @@x\n";
        return s;
    };
    const auto warnings = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "f" + std::to_string(i) + ":\n .word @@x\n";
        return s + "g:\n@@x: nop\n";
    };
    EXPECT_LT(testgen::time_growth(labels_read_at_once(5000), labels_read_at_once(20000)), 8.0) << "li of labels";
    EXPECT_LT(testgen::time_growth(scopes(5000), scopes(20000)), 8.0) << "@@ scopes";
    EXPECT_LT(testgen::time_growth(warnings(5000), warnings(20000)), 8.0) << "warnings";
}

}  // namespace
