// Label discovery and the listing of whole images: label lines, function
// spans, which kind wins an address, targets outside the image, trailing
// bytes, and jumps that land modulo the RSP's instruction memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "dunvik.h"

namespace {

using namespace rsp;

std::vector<uint8_t> image(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) setU32(&bytes[i * 4], words[i]);
    return bytes;
}

std::string list_bytes(const std::vector<uint8_t>& bytes, uint32_t pc = 0x80) {
    dunvik::listing_sink sink;
    dunvik::dunvik_buff(bytes.data(), pc, bytes.size(), sink);
    return sink.text;
}
std::string listing(const std::vector<uint32_t>& words, uint32_t pc = 0x80) { return list_bytes(image(words), pc); }

constexpr uint32_t jal(uint32_t addr) { return MKOP(OP_JAL) | F_TARGET.pack(addr >> 2); }
constexpr uint32_t j(uint32_t addr) { return MKOP(OP_J) | F_TARGET.pack(addr >> 2); }
// A beq r0, r0 at `at` to `to`.
constexpr uint32_t beq(uint32_t at, uint32_t to) { return MKOP(OP_BEQ) | MKIMM((to - at - 4) >> 2); }
constexpr uint32_t JR_RA = MKOP(OP_SPECIAL) | MKFUNCT(FN_JR) | MKRS(31);

TEST(DunvikLabels, WorkedExample) {
    EXPECT_EQ(listing({0x0C000022, 0x00000000, 0x03E00008, 0x00000000}),
              "\t.globl func_0x00000080\n"
              "\t.ent func_0x00000080\n"
              "\n"
              "func_0x00000080:\n"
              "\tjal    func_0x00000088\n"
              "\tnop\n"
              "\t.end func_0x00000080\n"
              "\n"
              "\t.globl func_0x00000088\n"
              "\t.ent func_0x00000088\n"
              "\n"
              "func_0x00000088:\n"
              "\tjr     ra\n"
              "\tnop\n"
              "\n"
              "\t.end func_0x00000088\n");
}

TEST(DunvikLabels, EmptyImageWritesNothing) { EXPECT_EQ(list_bytes(std::vector<uint8_t>{}), ""); }

TEST(DunvikLabels, BackwardBranchToTheStartNamesTheFunction) {
    // The round trip of 'loop: addiu t0, t0, -1 / bne t0, zero, loop / nop'.
    EXPECT_EQ(listing({0x2508FFFF, 0x1500FFFE, 0}),
              "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
              "\taddiu  t0, t0, -0x0001\n"
              "\tbne    t0, r0, func_0x00000080\n"
              "\tnop\n"
              "\n\t.end func_0x00000080\n");
}

TEST(DunvikLabels, FirstRecordedKindWins) {
    // The branch lies lower: 0x8C stays a local label, and the jal names it.
    EXPECT_EQ(listing({beq(0x80, 0x8C), jal(0x8C), 0, JR_RA}),
              "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
              "\tbeq    r0, r0, l_0x0000008C\n"
              "\tjal    l_0x0000008C\n"
              "\tnop\n"
              "l_0x0000008C:\n"
              "\tjr     ra\n"
              "\n\t.end func_0x00000080\n");
    // The jal lies lower: 0x8C is a function, and the branch names it.
    EXPECT_EQ(listing({jal(0x8C), beq(0x84, 0x8C), 0, JR_RA}),
              "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
              "\tjal    func_0x0000008C\n"
              "\tbeq    r0, r0, func_0x0000008C\n"
              "\tnop\n"
              "\t.end func_0x00000080\n\n"
              "\t.globl func_0x0000008C\n\t.ent func_0x0000008C\n\nfunc_0x0000008C:\n"
              "\tjr     ra\n"
              "\n\t.end func_0x0000008C\n");
}

TEST(DunvikLabels, LocalLabelsStayInsideTheSpanAndAppearOnce) {
    const std::string text = listing({beq(0x80, 0x88), beq(0x84, 0x88), 0, j(0x80)});
    EXPECT_EQ(text,
              "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
              "\tbeq    r0, r0, l_0x00000088\n"
              "\tbeq    r0, r0, l_0x00000088\n"
              "l_0x00000088:\n"
              "\tnop\n"
              "\tj      func_0x00000080\n"
              "\n\t.end func_0x00000080\n");
}

TEST(DunvikLabels, TargetsOutsideTheImageAreNamedWithoutALine) {
    // A branch forward past the end and back before the start, both named.
    const std::string text = listing({beq(0x80, 0x100), beq(0x84, 0x40)});
    EXPECT_EQ(text,
              "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
              "\tbeq    r0, r0, l_0x00000100\n"
              "\tbeq    r0, r0, l_0x00000040\n"
              "\n\t.end func_0x00000080\n");
}

TEST(DunvikLabels, StartAddressZeroAndBranchesToZero) {
    EXPECT_EQ(listing({0}, 0), "\t.globl func_0x00000000\n\t.ent func_0x00000000\n\nfunc_0x00000000:\n\tnop\n"
                               "\n\t.end func_0x00000000\n");
    EXPECT_NE(listing({beq(0x80, 0)}).find("\tbeq    r0, r0, l_0x00000000\n"), std::string::npos);
    // Names are upper-case.
    EXPECT_NE(listing({beq(0x80, 0xABC0)}).find("l_0x0000ABC0\n"), std::string::npos);
}

// The label lines of a listing, in order.
std::vector<std::string> label_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find('\n', i);
        std::string line = text.substr(i, e - i);
        if (!line.empty() && line.back() == ':') out.push_back(line);
        i = e + 1;
    }
    return out;
}

TEST(DunvikLabels, LabelsAtEveryPlaceOfTheWordIndex) {
    // 100 words from 0x80: branches to the first, the last, words on both
    // sides of 32-word boundaries, and just past the end (no line there).
    std::vector<uint32_t> words(100, 0);
    const uint32_t last = 0x80 + 4 * 99;
    const uint32_t targets[] = {0x80 + 4 * 31, 0x80 + 4 * 32, 0x80 + 4 * 63, 0x80 + 4 * 64, last, last + 4};
    for (size_t i = 0; i < std::size(targets); ++i) words[i] = beq(0x80 + 4 * uint32_t(i), targets[i]);
    const std::string text = listing(words);
    EXPECT_EQ(label_lines(text), (std::vector<std::string>{"func_0x00000080:", "l_0x000000FC:", "l_0x00000100:",
                                                           "l_0x0000017C:", "l_0x00000180:", "l_0x0000020C:"}));
    // The label of the last word stands right before it.
    EXPECT_NE(text.find("l_0x0000020C:\n\tnop\n\n\t.end func_0x00000080\n"), std::string::npos);
    EXPECT_NE(text.find("\tbeq    r0, r0, l_0x00000210\n"), std::string::npos);
}

TEST(DunvikLabels, StartAddressAtTheTopWrapsToZero) {
    // Words at 0xFFFFFFFC and 0: the first branches to the second, the
    // second to the first.
    const std::string text = listing({beq(0xFFFFFFFC, 0), beq(0, 0xFFFFFFFC)}, 0xFFFFFFFC);
    EXPECT_EQ(text,
              "\t.globl func_0xFFFFFFFC\n\t.ent func_0xFFFFFFFC\n\nfunc_0xFFFFFFFC:\n"
              "\tbeq    r0, r0, l_0x00000000\n"
              "l_0x00000000:\n"
              "\tbeq    r0, r0, func_0xFFFFFFFC\n"
              "\n\t.end func_0xFFFFFFFC\n");
}

TEST(DunvikLabels, ManyTargetsOutsideTheImage) {
    // 300 words, each a branch to its own address before the image, and a
    // jump from an unaligned start to an aligned address between its words.
    std::vector<uint32_t> words;
    const uint32_t pc = 0x10000;
    for (uint32_t i = 0; i < 300; ++i) words.push_back(beq(pc + 4 * i, pc - 4 * (i + 1)));
    const std::string text = listing(words, pc);
    EXPECT_EQ(label_lines(text), std::vector<std::string>{"func_0x00010000:"});
    for (uint32_t i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\tbeq    r0, r0, l_0x%08X\n", unsigned(pc - 4 * (i + 1)));
        ASSERT_NE(text.find(name), std::string::npos) << name;
    }
    const std::string odd = listing({j(0x84), 0, 0}, 0x82);
    EXPECT_NE(odd.find("\tj      func_0x00000084\n"), std::string::npos);
    EXPECT_EQ(label_lines(odd), std::vector<std::string>{"func_0x00000082:"});
}

TEST(DunvikLabels, TrailingBytes) {
    std::vector<uint8_t> bytes = image({beq(0x80, 0x88), 0});
    bytes.push_back(0xAB);
    bytes.push_back(0x01);
    bytes.push_back(0x10);
    // The branch names the address of the first trailing byte, whose label
    // line stands in front of it.
    EXPECT_EQ(list_bytes(bytes),
              "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
              "\tbeq    r0, r0, l_0x00000088\n"
              "\tnop\n"
              "l_0x00000088:\n"
              "\t.byte 0xAB\n\t.byte 0x01\n\t.byte 0x10\n"
              "\n\t.end func_0x00000080\n");
    // A lone byte still opens the start function; a partial word is never
    // scanned as one (0x0C would be a jal).
    EXPECT_EQ(list_bytes(std::vector<uint8_t>{0x0C}, 0x100),
              "\t.globl func_0x00000100\n\t.ent func_0x00000100\n\nfunc_0x00000100:\n\t.byte 0x0C\n"
              "\n\t.end func_0x00000100\n");
}

TEST(DunvikLabels, JumpsLandModuloInstructionMemory) {
    // Assembled from 0x04001000: the field keeps address bits 25-0, so the
    // jal to 0x04001008 holds 0x1008.
    const uint32_t base = 0x04001000;
    EXPECT_EQ(listing({jal(base + 8), 0, JR_RA}, base),
              "\t.globl func_0x04001000\n\t.ent func_0x04001000\n\nfunc_0x04001000:\n"
              "\tjal    func_0x04001008\n"
              "\tnop\n"
              "\t.end func_0x04001000\n\n"
              "\t.globl func_0x04001008\n\t.ent func_0x04001008\n\nfunc_0x04001008:\n"
              "\tjr     ra\n"
              "\n\t.end func_0x04001008\n");
    // An image at 0x80 jumping to 0x1084 lands on 0x84.
    EXPECT_NE(listing({j(0x1084), 0}).find("\tj      func_0x00000084\n\t.end func_0x00000080\n"), std::string::npos);
    // No word of the image at the target modulo 0x1000: the target stands.
    EXPECT_NE(listing({j(0x1090), 0}).find("\tj      func_0x00001090\n"), std::string::npos);
    // An image start that is not word-aligned with the target.
    EXPECT_NE(listing({j(0x1000), 0}, 0x82).find("\tj      func_0x00001000\n"), std::string::npos);
    // Branch targets are exact.
    EXPECT_NE(listing({beq(0x80, 0x1084), 0}).find("\tbeq    r0, r0, l_0x00001084\n"), std::string::npos);

    // Over 4096 bytes no jump is moved.
    std::vector<uint32_t> words(1025, 0);
    words[0] = j(0x1084);
    const std::string big = listing(words);
    EXPECT_NE(big.find("\tj      func_0x00001084\n"), std::string::npos);
    EXPECT_EQ(big.find("func_0x00000084"), std::string::npos);
    // Exactly 4096 bytes: the last word 0x107C is reached by 0x207C.
    std::vector<uint32_t> full(1024, 0);
    full[0] = j(0x207C);
    EXPECT_NE(listing(full).find("\tj      func_0x0000107C\n"), std::string::npos);
}

TEST(DunvikLabels, LabelSetRecordsEachAddressOnce) {
    dunvik::label_set labels(0x80, 16);
    labels.label_addb(0x90);
    labels.label_addj(0x90);
    labels.label_addj(0xA0);
    labels.label_addb(0xA0);
    EXPECT_EQ(labels.at(0x90), sym_type::branch);
    EXPECT_EQ(labels.at(0xA0), sym_type::func);
    dunvik::line_buffer line;
    EXPECT_STREQ(line.put_target(&labels, 0x90).text, "l_0x00000090");
    line.clear();
    EXPECT_STREQ(line.put_target(&labels, 0xA0).text, "func_0x000000A0");
    EXPECT_EQ(labels.count(), 2u);
    EXPECT_EQ(labels.at(0), sym_type::unknown);
}

TEST(DunvikLabels, TargetsWithoutLabels) {
    dunvik::line_buffer line;
    dunvik::dunvik_one(line, 0x80, j(0x100), nullptr);
    EXPECT_STREQ(line.text, "j      0x00000100");
    dunvik::label_set labels(0x80, 8);
    dunvik::dunvik_one(line, 0x80, beq(0x80, 0x200), &labels);  // not scanned: no label yet
    EXPECT_STREQ(line.text, "beq    r0, r0, 0x00000200");
}

}  // namespace

namespace {

// The image offsets of -d ranges: clipped to the image, merged, and taken
// modulo 2^32 where the image or a range crosses the top of the address
// space.
TEST(DunvikData, RangesAsImageOffsets) {
    using spans = std::vector<std::pair<uint32_t, uint32_t>>;
    struct row {
        std::vector<dunvik::data_range> ranges;
        uint32_t pc;
        size_t size;
        spans want;
    };
    const row rows[] = {
        {{{0x90, 0xA0}}, 0x80, 0x40, {{0x10, 0x20}}},
        {{{0x90, 0xA0}, {0x98, 0xB0}, {0xB0, 0xB2}, {0x84, 0x85}}, 0x80, 0x40, {{0x4, 0x5}, {0x10, 0x32}}},
        {{{0x00, 0x84}, {0xB0, 0x1000}}, 0x80, 0x40, {{0x0, 0x4}, {0x30, 0x40}}},
        {{{0x1000, 0x2000}, {0x10, 0x80}, {0x90, 0x90}}, 0x80, 0x40, {}},
        // An image across 2^32, and a range across it that starts below.
        {{{0xFFFFFFF8, 0x8}}, 0xFFFFFFF0, 0x20, {{0x8, 0x18}}},
        {{{0xFFFFFFF0, 0x84}}, 0x80, 0x40, {{0x0, 0x4}}},
        // A range that covers the image from after its start round to
        // before it: two stretches.
        {{{0x90, 0x88}}, 0x80, 0x40, {{0x0, 0x8}, {0x10, 0x40}}},
        {{{0x80, 0xC0}}, 0x80, 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.ranges.empty() ? 0u : r.ranges[0].start);
        EXPECT_EQ(dunvik::data_offsets(r.ranges, r.pc, r.size), r.want);
    }
}

}  // namespace
