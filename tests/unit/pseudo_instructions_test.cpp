// Pseudo-instructions and the other forms of the table's rows: the words
// of each form (those GNU as writes, where it knows the form), the layout
// of li and la (one word or two, decided by the first pass), and the
// errors, among them the forms that would need a scratch register.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoder_cases.h"
#include "image_words.h"
#include "instruction_text.h"
#include "kovel.h"
#include "test_seed.h"

namespace {

using encoder_cases::assemble;
using encoder_cases::expect_errors;

// A line assembled from 0x80 between two labels: `back' at 0x80, `fwd'
// right after the line. The image is the line's words.
struct form_case {
    std::string line;
    std::vector<uint32_t> words;
};

std::string hex_words(const std::vector<uint32_t>& ws) {
    const std::string bytes = words(ws);
    return hex_of(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void expect_forms(const std::vector<form_case>& cases) {
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.line);
        const encoder_cases::assembled r = assemble("back:\n" + c.line + "\nfwd:\n");
        ASSERT_EQ(r.size, int64_t(4 * c.words.size())) << r.messages;
        EXPECT_EQ(r.messages, "");
        EXPECT_EQ(hex_of(r.image), hex_words(c.words));
    }
}

TEST(PseudoInstructions, LoadImmediateTakesTheShortestFormOfItsValue) {
    expect_forms({
        {"li t0, 0", {0x24080000}},
        {"li t0, -1", {0x2408FFFF}},
        {"li t0, 0xFFFFFFFF", {0x2408FFFF}},
        {"li t0, 32767", {0x24087FFF}},
        {"li t0, -32768", {0x24088000}},
        {"li t0, 0xFFFF8000", {0x24088000}},
        {"li t0, 0x8000", {0x34088000}},
        {"li t0, 0xFFFF", {0x3408FFFF}},
        {"li t0, 2 * 0x4000", {0x34088000}},
        {"li t0, 0x10000", {0x3C080001}},
        {"li t0, 0xFFFF0000", {0x3C08FFFF}},
        {"li t0, 0x80000000", {0x3C088000}},
        {"li t0, -32769", {0x3C08FFFF, 0x35087FFF}},
        {"li t0, 0x12345678", {0x3C081234, 0x35085678}},
        {"li t0, 0x12348765", {0x3C081234, 0x35088765}},  // ori: no carry
        {"K = 0x10000\nli t0, K + 1", {0x3C080001, 0x35080001}},
        // halves always fit one instruction
        {"li t0, %lo(0x12348765)", {0x24088765}},
        {"li t0, %hi(0x12348765)", {0x24081235}},
        {"li t0, %hi(0x87650000)", {0x34088765}},
        // a label above is known in the first pass; one below is not
        {"li t0, back", {0x24080080}},
        {"li t0, fwd", {0x3C080000, 0x35080088}},
        {"li t0, %lo(fwd)", {0x24080084}},
        {"li t0, %hi(fwd)", {0x34080000}},
        {"li $5, 1", {0x24050001}},
    });
}

TEST(PseudoInstructions, LoadAddressOfANumberIsLiButOfALabelTwoWords) {
    expect_forms({
        {"la t0, 5", {0x24080005}},
        {"la t0, 0x8000", {0x34088000}},
        {"la t0, 0x30000", {0x3C080003}},
        {"la t0, 0x12348000", {0x3C081234, 0x35088000}},
        {"K = 7\nla t0, K", {0x24080007}},
        {"la t0, back", {0x3C080000, 0x25080080}},
        {"la t0, fwd", {0x3C080000, 0x25080088}},
        {"la t0, back + 0x8000", {0x3C080001, 0x25088080}},  // the high half carries
        {"la t0, %lo(back)", {0x24080080}},
    });
}

TEST(PseudoInstructions, OtherMnemonicsStandForOneRow) {
    expect_forms({
        {"move t0, t1", {0x01204025}},
        {"move $31, $0", {0x0000F825}},
        {"b fwd", {0x10000000}},
        {"b back", {0x1000FFFF}},
        {"bal fwd", {0x04110000}},
        {"beqz t0, fwd", {0x11000000}},
        {"bnez t0, back", {0x1500FFFF}},
        {"neg t0, t1", {0x00094022}},
        {"neg t0", {0x00084022}},
        {"negu t0, t1", {0x00094023}},
        {"not t0, t1", {0x01204027}},
        {"not t0", {0x01004027}},
        {"subi t0, t1, 4", {0x2128FFFC}},
        {"subi t0, 4", {0x2108FFFC}},
        {"subi t0, t1, -32767", {0x21287FFF}},
        {"subiu t0, t1, 32768", {0x25288000}},
        {"subiu t0, t1, -4", {0x25280004}},
    });
}

TEST(PseudoInstructions, RowsTakeTwoOperandsImmediatesAndAddressesWithoutBase) {
    expect_forms({
        // the first operand is the source too
        {"addiu t0, -1", {0x2508FFFF}},
        {"addi t0, 4", {0x21080004}},
        {"andi t0, 0xff", {0x310800FF}},
        {"sll t0, 2", {0x00084080}},
        {"srl t0, 2", {0x00084082}},
        {"sra t0, 31", {0x000847C3}},
        {"add t0, t1", {0x01094020}},
        {"and t0, t1", {0x01094024}},
        {"or t0, t1", {0x01094025}},
        {"nor t0, t1", {0x01094027}},
        {"slt t0, t1", {0x0109402A}},
        // an immediate for the register: the immediate row
        {"add t0, t1, 4", {0x21280004}},
        {"addu t0, t1, 4", {0x25280004}},
        {"sub t0, t1, 4", {0x2128FFFC}},
        {"subu t0, t1, 4", {0x2528FFFC}},
        {"and t0, t1, 0xff", {0x312800FF}},
        {"or t0, t1, 0xff", {0x352800FF}},
        {"xor t0, t1, 0xff", {0x392800FF}},
        {"slt t0, t1, 4", {0x29280004}},
        {"sltu t0, t1, -4", {0x2D28FFFC}},
        {"add t0, 4", {0x21080004}},
        {"and t0, 0xffff", {0x3108FFFF}},
        {"add t0, t1, fwd", {0x21280084}},
        {"addu t0, t1, %lo(0x12348765)", {0x25288765}},
        // loads and stores without a base: from r0
        {"lw t0, 0x100", {0x8C080100}},
        {"lw t0, -4", {0x8C08FFFC}},
        {"sw t0, back", {0xAC080080}},
        {"lb t0, fwd", {0x80080084}},
        {"lhu t0, 32767", {0x94087FFF}},
        {"lw t0, %lo(0x12348765)", {0x8C088765}},
    });
}

TEST(PseudoInstructions, ErrorsSayWhatIsWrong) {
    const std::string scratch = "would need a scratch register (`at'), which kovel does not use: ";
    const std::string load_first = "load the value into a register first";
    std::vector<encoder_cases::error_case> cases = {
        {"beq t0, 5, 0x80", "`beq' with `5' " + scratch + load_first},
        {"bne t0, K, 0x80", "`bne' with `K' " + scratch + load_first},
        {"add t0, t1, 0x8000", "`add' with `0x8000' " + scratch + load_first},
        {"addu t0, t1, -32769", "`addu' with `-32769' " + scratch + load_first},
        {"and t0, t1, -1", "`and' with `-1' " + scratch + load_first},
        {"or t0, 0x10000", "`or' with `0x10000' " + scratch + load_first},
        {"nor t0, t1, 4", "`nor' with `4' " + scratch + load_first},
        {"sub t0, t1, -32768", "`sub' with `-32768' " + scratch + load_first},
        {"subi t0, t1, -32768", "immediate value `-32768' out of range"},
        {"lw t0, 0x8000",
         "Address `0x8000' does not fit the signed 16-bit offset of a load or store from r0: give a base register "
         "(`offset(base)')"},
        {"sw t0, -32769",
         "Address `-32769' does not fit the signed 16-bit offset of a load or store from r0: give a base register "
         "(`offset(base)')"},
        {"li t0", "Syntax error: Missing 1 paramater"},
        {"la", "Syntax error: Missing 2 paramaters"},
        {"li t0,", "Syntax error: Missing 1 paramater"},
        {"move t0", "Syntax error: Missing 1 paramater"},
        {"b", "Syntax error: Missing 1 paramater"},
        {"beqz t0", "Syntax error: Missing 1 paramater"},
        {"move t0, t9x", "`t9x' is not a valid register"},
        {"li t0, nowhere", "`nowhere' is not a valid immediate value"},
        {"li t0, 0x100000000", "`0x100000000' is not a valid immediate value"},
        {"b 0x82", "Unaligned branch target `0x82'"},
        {"sll t0, 32", "Overflow error: shift amount must be between 0 and 31"},
        // what is no other form keeps the row's own message
        {"add t0, t1, t2x", "`t2x' is not a valid register"},
        {"beq t0, t1x, 0x80", "`t1x' is not a valid register"},
        {"beq t0, -t1, 0x80, 4", "`-t1' is not a valid register"},  // a value, but no form has four operands
        {"add t0, t1, 4, 5", "`4' is not a valid register"},
        {"addiu t0, t1", "Syntax error: Missing 1 paramater"},
        {"lw t0, t1", "Syntax error: Missing 1 paramater"},
        {"sll t0, t1", "Syntax error: Missing 1 paramater"},
    };
    for (auto& c : cases) c.source = "K = 1\n" + c.source;
    for (const char* m : {"blt", "bgt", "ble", "bge", "bltu", "bgtu", "bleu", "bgeu"})
        cases.push_back({std::string(m) + " t0, t1, 0x80",
                         "`" + std::string(m) + "' " + scratch +
                             "compare with `slt' or `sltu' into a register and branch with `beqz' or `bnez' (against "
                             "zero: `bltz', `bgez', `bgtz', `blez')"});
    expect_errors(cases);
}

TEST(PseudoInstructions, TextAfterTheOperandsIsIgnoredWithAWarning) {
    const encoder_cases::assembled r = assemble("move t0, t1, t2\nli t0, 1 junk\n");
    ASSERT_EQ(r.size, 8) << r.messages;
    EXPECT_EQ(hex_of(r.image), "01 20 40 25 24 08 00 01");
    EXPECT_EQ(r.messages,
              "kovel:t.s:1: `move t0, t1, t2' Warning:\nIgnored text `, t2' after `move t0, t1'\n"
              "kovel:t.s:2: `li t0, 1 junk' Warning:\nIgnored text `junk' after `li t0, 1'\n");
}

// The first pass lays out li and la of a label below as two words, and
// every label after them where the second pass writes them; the listing
// shows such a line once, with both words.
TEST(PseudoInstructions, TwoWordFormsKeepTheLayoutAndTheListing) {
    const std::string source =
        "back: li t0, fwd\n"
        "\tli t1, back\n"
        "\tla t2, back\n"
        "fwd:\tb fwd\n";
    std::vector<uint8_t> image;
    std::string messages, symbols, listing;
    const int64_t n = kovel::kovel_file(0x80, source, "t.s", image, nullptr, &symbols, messages,
                                        {.listing_out = &listing});
    ASSERT_EQ(n, 24) << messages;
    EXPECT_EQ(hex_of(image), hex_words({0x3C080000, 0x35080094, 0x24090080, 0x3C0A0000, 0x254A0080, 0x1000FFFF}));
    EXPECT_NE(symbols.find("fwd = 0x00000094"), std::string::npos) << symbols;
    EXPECT_NE(listing.find("     1  00000080  3C080000 35080094"), std::string::npos) << listing;
    EXPECT_NE(listing.find("     3  0000008C  3C0A0000 254A0080"), std::string::npos) << listing;
    EXPECT_NE(listing.find("     4  00000094  1000FFFF"), std::string::npos) << listing;
}

// The tests' line maker (which the fuzz target and the GNU differential
// use too) and the assembler agree: every line it makes assembles alone, at
// any address, to the words it gives.
TEST(PseudoInstructions, MadeLinesAssembleToTheirWords) {
    const uint32_t seed = test_seed(3);
    SCOPED_TRACE(seed_trace(seed));
    testgen::seeded_chooser drawn(seed);
    testgen::chooser& choose = drawn.choose;
    testgen::line_maker maker(choose, testgen::text_rules{.every_base = true});
    for (int i = 0; i < 3000; ++i) {
        const uint32_t pc = uint32_t(choose.pick(0, 0x3FFFFFFF)) * 4;
        const testgen::line_maker::pseudo_line l = maker.make_pseudo(pc);
        SCOPED_TRACE(l.text);
        std::vector<uint8_t> image;
        std::string messages;
        ASSERT_EQ(kovel::kovel_file(pc, l.text + "\n", "t.s", image, nullptr, nullptr, messages),
                  int64_t(4 * l.words.size()))
            << messages;
        EXPECT_EQ(hex_of(image), hex_words(l.words));
    }
}

}  // namespace
