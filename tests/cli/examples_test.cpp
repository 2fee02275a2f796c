// The programs of examples/: each assembles to its committed image (and
// dmem.s to its committed symbol file), and each image lists back.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "image_words.h"
#include "read_file.h"
#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string dunvik = DUNVIK_BIN;
const std::string examples = SOURCE_DIR "/examples/";
const std::string golden = SOURCE_DIR "/tests/examples/";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

struct example {
    std::string name;
    std::vector<std::string> options;  // besides -o and the source
};

const example EXAMPLES[] = {
    {"dma", {"-e", "0x1000"}},
    {"mix", {"-e", "0x1000"}},
    {"dmem", {"-e", "0", "-S", "dmem.sym"}},
    {"tile", {"-e", "0x1000", "-X", golden + "dmem.sym"}},
};

TEST(Examples, AssembleToTheirImages) {
    for (const example& e : EXAMPLES) {
        SCOPED_TRACE(e.name);
        temp_dir d;
        std::vector<std::string> args = e.options;
        for (const std::string& a : {std::string("-o"), e.name + ".bin", examples + e.name + ".s"}) args.push_back(a);
        program_result p = run_program(kovel, args, "", d.path());
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(hex_bytes(d.read(e.name + ".bin")), hex_bytes(read_file(golden + e.name + ".bin")));
        if (e.name == "dmem") {
            EXPECT_EQ(d.read("dmem.sym"), read_file(golden + "dmem.sym"));
        }
    }
}

// tile.s built from the symbol file that dmem.s writes, as its comment says.
TEST(Examples, TileUsesTheSymbolsOfDmem) {
    temp_dir d;
    program_result p = run_program(kovel, {"-e", "0", "-S", "dmem.sym", "-o", "dmem.bin", examples + "dmem.s"}, "", d.path());
    ASSERT_EQ(p.status, 0) << p.err;
    p = run_program(kovel, {"-e", "0x1000", "-X", "dmem.sym", "-o", "tile.bin", examples + "tile.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(d.read("tile.bin"), read_file(golden + "tile.bin"));
    // Without the symbols the first use of a DMEM label stops the run.
    p = run_program(kovel, {"-e", "0x1000", "-o", "tile.bin", examples + "tile.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("`task_in' is not a valid immediate value"), std::string::npos) << p.err;
}

// A few words checked by hand against the encoding (and, for the scalar
// words, against GNU as and ld with the same program written in their
// syntax, linked at 0x1000).
TEST(Examples, WordsCheckedByHand) {
    const std::string dma = read_file(golden + "dma.bin");
    EXPECT_EQ(word_at(dma, 0x00), 0x8C100000u);  // lw s0, 0, zero
    EXPECT_EQ(word_at(dma, 0x14), 0x0C000415u);  // jal dma_read (0x1054)
    EXPECT_EQ(word_at(dma, 0x54), 0x40082800u);  // mfc0 t0, SP_DMA_FULL
    EXPECT_EQ(word_at(dma, 0x6C), 0x40861000u);  // mtc0 a2, SP_RD_LEN
    EXPECT_EQ(word_at(dma, 0x88), 0x40083000u);  // mfc0 t0, SP_DMA_BUSY
    const std::string mix = read_file(golden + "mix.bin");
    EXPECT_EQ(word_at(mix, 0x1C), 0x488AF900u);  // mtc2 t2, ve31[4]: 4 in bits 10-6
    EXPECT_EQ(word_at(mix, 0x20), 0xCA012000u);  // lqv ve1[0], 0(s0)
    EXPECT_EQ(word_at(mix, 0x28), 0x4B1F08C0u);  // vmulf ve3, ve1, ve31[8]
    EXPECT_EQ(word_at(mix, 0x2C), 0x4B3F10C8u);  // vmacf ve3, ve2, ve31[9]
    const std::string tile = read_file(golden + "tile.bin");
    EXPECT_EQ(word_at(tile, 0x08), 0x3C062601u);  // lui a2, %hi(0x2600F01F): with the carry
    EXPECT_EQ(word_at(tile, 0x10), 0x24C6F01Fu);  // addiu a2, a2, %lo(0x2600F01F)
    EXPECT_EQ(word_at(tile, 0x1C), 0xC97D2001u);  // lqv ve29[0], 16(t3): one unit of 16
    const std::string dmem = read_file(golden + "dmem.bin");
    EXPECT_EQ(dmem.size(), 0x50u);
    EXPECT_EQ(word_at(dmem, 0x10), 0x400CCCCDu);  // .single 2.2
    EXPECT_EQ(word_at(dmem, 0x44), 0x00000050u);  // .word tile
}

TEST(Examples, ListBack) {
    struct row {
        std::string name;
        size_t lines;  // of the whole listing
        size_t words;  // instruction lines
        std::vector<std::string> some;
    };
    const row rows[] = {
        {"dma", 64, 39,
         {"func_0x00001000:", "\tjal    func_0x00001054", "\tlw     t3, 0x0000(t2)", "\tbne    t1, r0, l_0x00001024",
          "\tmtc0   a2, SP_RD_LEN", "\tmfc0   t0, SP_DMA_BUSY", "\tbne    t0, r0, func_0x00001088"}},
        {"mix", 27, 20,
         {"\tmtc2   t2, ve31[4]", "\tlqv    ve1[0], 0x0000(s0)", "\tvmulf  ve3, ve1, ve31[8]",
          "\tvmacf  ve3, ve2, ve31[9]", "\tsqv    ve3[0], 0x0000(s2)", "\tbne    t0, r0, l_0x00001020"}},
        {"tile", 71, 46,
         {"\tlui    a2, 0x2601", "\taddiu  a2, a2, -0x0fe1", "\tlqv    ve29[0], 0x0010(t3)",
          "\tvlt    ve1, ve1, ve29[0]", "\tbgtz   t1, l_0x00001028", "\tmtc0   a2, SP_WR_LEN"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        program_result p = run_program(dunvik, {"-p", "0x1000", golden + r.name + ".bin"});
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        const std::vector<std::string> lines = lines_of(p.out);
        EXPECT_EQ(lines.size(), r.lines);
        size_t words = 0;
        for (const std::string& l : lines)
            if (l.size() > 1 && l[0] == '\t' && l[1] != '.') ++words;
        EXPECT_EQ(words, r.words);
        for (const std::string& s : r.some) EXPECT_NE(std::find(lines.begin(), lines.end(), s), lines.end()) << s;
    }
}

}  // namespace
