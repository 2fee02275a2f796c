// The programs of examples/: each assembles to its committed image (and
// dmem.s to its committed symbol file), and each image lists back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "gnu_image.h"
#include "image_words.h"
#include "read_file.h"
#include "rsp_ops.h"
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
    {"xform", {"-e", "0x1000"}},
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
    const std::string xform = read_file(golden + "xform.bin");
    EXPECT_EQ(word_at(xform, 0x54), 0xC9081C00u);   // ldv vmi0[8], 0*8(t0): byte index 8 in bits 10-7
    EXPECT_EQ(word_at(xform, 0xEC), 0x4A8160C6u);   // vmudn vcf, vmf0, vin[0h]: element field 4
    EXPECT_EQ(word_at(xform, 0x10C), 0x4B4000DDu);  // vsar vcf, COP2_ACC_LO: element 10, vs = vt = 0
    EXPECT_EQ(word_at(xform, 0x120), 0x4AE21765u);  // vch vclip, vci, vci[3h]: element field 7
    EXPECT_EQ(word_at(xform, 0x124), 0x484C0800u);  // cfc2 t4, vcc (FLAG1)
    EXPECT_EQ(word_at(xform, 0x150), 0xE9241C06u);  // sdv vsi[8], 8*4+16(t1): 48 bytes, 6 units of 8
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
        {"xform", 125, 109,
         {"\tlw     t0, 0x0000(r0)", "\tor     s3, s2, r0", "\tvmudn  ve3, ve12, ve1[4]", "\tvsaw   ve3, ACCUM_L",
          "\tcfc2   t4, FLAG1", "\tbne    t2, r0, l_0x000010E4", "\tmtc0   t2, SP_WR_LEN", "\tsw     s4, 0x0010(r0)"}},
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

// Each image listed with -r assembles, at the address it was listed from,
// to the same image.
TEST(Examples, ListingsWithRReassemble) {
    const struct {
        std::string name, address;
    } images[] = {{"dma", "0x1000"}, {"mix", "0x1000"}, {"dmem", "0"}, {"tile", "0x1000"}, {"xform", "0x1000"}};
    for (const auto& i : images) {
        SCOPED_TRACE(i.name);
        temp_dir d;
        program_result p =
            run_program(dunvik, {"-r", "-p", i.address, "-o", "listing.s", golden + i.name + ".bin"}, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        p = run_program(kovel, {"-e", i.address, "-o", "again.bin", "listing.s"}, "", d.path());
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(hex_bytes(d.read("again.bin")), hex_bytes(read_file(golden + i.name + ".bin")));
    }
}

// xform.s is written in the forms of the other RSP toolchains: an include,
// macros (.macro, .irp, \@), pseudo-instructions, local labels (1:, 1f,
// @@pair), two-operand forms and the elements [0h]-[3h]. It was written
// together with tests/examples/xform_plain.s, the same program in the plain
// forms (the DMA helpers written out, three operands and the element field
// in brackets on every vector operation, labels of its own). The image
// tests/examples/xform.bin is kovel's assembly of the plain program, and two
// checks keep it truthful:
// - xform.s and xform_plain.s assemble to the same image, with the default
//   options and with -D values that change the layout;
// - GNU as writes the same scalar words for xform.s (below).
const std::vector<std::string> XFORM_OPTIONS = {"-D", "VTX_BATCH=16", "-D", "NO_CLIP=1"};

TEST(Examples, XformIsItsPlainProgram) {
    temp_dir d;
    for (const bool with_options : {false, true}) {
        SCOPED_TRACE(with_options ? "with -D" : "without -D");
        std::string image[2];
        const std::string sources[2] = {examples + "xform.s", golden + "xform_plain.s"};
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> args = {"-e", "0x1000", "-o", "x.bin"};
            if (with_options) args.insert(args.end(), XFORM_OPTIONS.begin(), XFORM_OPTIONS.end());
            args.push_back(sources[i]);
            const program_result p = run_program(kovel, args, "", d.path());
            EXPECT_EQ(p.status, 0) << p.err;
            EXPECT_EQ(p.err, "");
            image[i] = d.read("x.bin");
        }
        EXPECT_EQ(hex_bytes(image[0]), hex_bytes(image[1]));
        // NO_CLIP leaves out the six instructions of the clip test.
        EXPECT_EQ(image[0].size(), read_file(golden + "xform.bin").size() - (with_options ? 24 : 0));
    }
}

// GNU as reads xform.s and its include once each name is spelled as it
// wants it: scalar registers with their `$', COP0 registers by number,
// `@@name' as a local symbol of its own named after the ordinary label above
// it. Comments keep whatever this changes in them.
std::string gnu_spelling(const std::string& text) {
    static const std::set<std::string> scalar = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                                 "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                                 "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    static const std::vector<std::string> cop0 = {"SP_MEM_ADDR", "SP_DRAM_ADDR", "SP_RD_LEN",   "SP_WR_LEN",
                                                  "SP_STATUS",   "SP_DMA_FULL",  "SP_DMA_BUSY", "SP_SEMAPHORE"};
    const auto in_name = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '@';
    };
    std::string out;
    int scope = 0;
    for (size_t i = 0; i < text.size();) {
        if (!in_name(text[i])) {
            out += text[i++];
            continue;
        }
        const size_t start = i;
        while (i < text.size() && in_name(text[i])) ++i;
        const std::string name = text.substr(start, i - start);
        const bool label = (start == 0 || text[start - 1] == '\n') && i < text.size() && text[i] == ':';
        if (label && std::isalpha(static_cast<unsigned char>(name[0]))) ++scope;
        const auto c0 = std::find(cop0.begin(), cop0.end(), name);
        if (scalar.count(name))
            out += "$" + name;
        else if (c0 != cop0.end())
            out += "$" + std::to_string(c0 - cop0.begin());
        else if (name.rfind("@@", 0) == 0)
            out += ".L" + name.substr(2) + "_" + std::to_string(scope);
        else
            out += name;
    }
    return out;
}

// What stands in for the RSP's own parts: armips' subiu, and every vector
// unit mnemonic (vsar as the other toolchains name vsaw) as a macro that
// writes a marker word.
constexpr uint32_t VECTOR_MARK = 0xFFFFFFFF;

std::string gnu_prelude() {
    std::string s = ".set noreorder\n.set noat\n.macro subiu rt, rs, imm\n\taddiu \\rt, \\rs, -(\\imm)\n.endm\n";
    std::set<std::string> vector = {"vsar"};
    for (const rsp::op_row& r : rsp::op_rows()) {
        const uint32_t op = rsp::F_OP.get(r.match);
        if (r.assembles() && (op == rsp::OP_COP2 || op == rsp::OP_LWC2 || op == rsp::OP_SWC2))
            vector.insert(r.mnemonic);
    }
    for (const std::string& m : vector)
        s += ".macro " + m + " operands:vararg\n\t.word " + std::to_string(VECTOR_MARK) + "\n.endm\n";
    return s;
}

TEST(Examples, XformScalarWordsAsGnuAs) {
    const gnu_tools gnu;
    if (!gnu.missing.empty()) GTEST_SKIP() << "needs " << gnu.missing << " (Debian package binutils-mips-linux-gnu)";
    temp_dir d;
    d.write("xform.s", gnu_prelude() + gnu_spelling(read_file(examples + "xform.s")));
    d.write("rsp_regs.inc", gnu_spelling(read_file(examples + "rsp_regs.inc")));
    for (const bool with_options : {false, true}) {
        SCOPED_TRACE(with_options ? "with -D" : "without -D");
        std::vector<std::string> args = {"-e", "0x1000", "-o", "k.bin"}, defsyms;
        if (with_options) {
            args.insert(args.end(), XFORM_OPTIONS.begin(), XFORM_OPTIONS.end());
            defsyms = {"--defsym", "VTX_BATCH=16", "--defsym", "NO_CLIP=1"};
        }
        args.push_back(examples + "xform.s");
        const program_result p = run_program(kovel, args, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string mine = d.read("k.bin");
        std::string err;
        const std::string theirs = gnu.image(d, "xform.s", "0x1000", defsyms, err);
        ASSERT_EQ(err, "");
        // GNU as pads its section to 16 bytes.
        ASSERT_GE(theirs.size(), mine.size());
        EXPECT_EQ(theirs.find_first_not_of('\0', mine.size()), std::string::npos);
        int vector_words = 0;
        for (size_t at = 0; at + 4 <= mine.size(); at += 4) {
            const uint32_t k = word_at(mine, at), g = word_at(theirs, at);
            if (g == VECTOR_MARK) {
                const uint32_t op = rsp::F_OP.get(k);
                EXPECT_TRUE(op == rsp::OP_COP2 || op == rsp::OP_LWC2 || op == rsp::OP_SWC2)
                    << std::hex << "at 0x" << at << ": 0x" << k;
                ++vector_words;
            } else {
                EXPECT_EQ(k, g) << std::hex << "at 0x" << at;
            }
        }
        EXPECT_EQ(vector_words, with_options ? 42 : 44);
    }
}

}  // namespace
