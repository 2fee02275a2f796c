// The vector operands as the other RSP toolchains write them (GNU as with
// its RSP include file, armips, bass), by class of instruction: each line
// must assemble to the word of this assembler's own spelling with the
// field that the toolchain gives the element (or, where the own spelling
// cannot say it, to the word built from the fields), and the errors give
// their messages.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoder_cases.h"
#include "instruction_text.h"
#include "kovel.h"
#include "rsp_word.h"

namespace {

using namespace encoder_cases;

struct same_case {
    std::string other;  // the last line, in another toolchain's spelling
    std::string own;    // the same instruction in this assembler's spelling
};

// The word of the last line of `source`, which must assemble without a message.
uint32_t word_of(const std::string& source) {
    assembled r = assemble(source);
    EXPECT_GE(r.size, 4) << source << "\n" << r.messages;
    EXPECT_EQ(r.messages, "") << source;
    return r.size >= 4 ? rsp::U32(&r.image[size_t(r.size) - 4]) : 0;
}

// Each spelling gives the word of its own spelling; `prefix` goes before both.
void expect_same(const std::vector<same_case>& cases, const std::string& prefix = "") {
    for (const same_case& c : cases) {
        SCOPED_TRACE(c.other);
        const uint32_t own = word_of(prefix + c.own), other = word_of(prefix + c.other);
        EXPECT_EQ(other, own) << std::hex << "got 0x" << other << ", want 0x" << own;
    }
}

std::string range(const std::string& text, int lo, int hi) {
    return "Element `" + text + "' out of valid range (" + std::to_string(lo) + " - " + std::to_string(hi) + ")";
}
std::string meaningless(const std::string& text, const std::string& mnemonic) {
    return "Element `" + text + "' has no meaning on `" + mnemonic + "'";
}
const std::string missing1 = "Syntax error: Missing 1 paramater";

TEST(VectorSpellings, ElementsOfVectorOperations) {
    expect_same({
        // bass: the raw field, so [e0] is the whole vector and [e8] lane 0
        {"vadd v1, v2, v3[e3]", "vadd v1, v2, v3[3]"},
        {"vadd v1, v2, v3[e0]", "vadd v1, v2, v3[0]"},
        {"vmulf v1, v2, v3[e15]", "vmulf v1, v2, v3[15]"},
        {"vadd v1, v2, v3[e 1+2]", "vadd v1, v2, v3[3]"},
        // armips: quarters, halves, whole lanes
        {"vadd v1, v2, v3[0q]", "vadd v1, v2, v3[2]"},
        {"vadd v1, v2, v3[1q]", "vadd v1, v2, v3[3]"},
        {"vadd v1, v2, v3[0h]", "vadd v1, v2, v3[4]"},
        {"vmudh v1, v2, v3[3h]", "vmudh v1, v2, v3[7]"},
        {"vadd v1, v2, v3[0w]", "vadd v1, v2, v3[8]"},
        {"vadd v1, v2, v3[7w]", "vadd v1, v2, v3[15]"},
        // GNU as: suffixes, e(...) and a number as a fourth operand
        {"vadd v1, v2, v3.e3", "vadd v1, v2, v3[11]"},
        {"vadd $v01, $v02, $v03.e0", "vadd v1, v2, v3[8]"},
        {"vxor $v01, $v02, $v03.e7", "vxor v1, v2, v3[15]"},
        {"vadd v1, v2, v3.h0", "vadd v1, v2, v3[4]"},
        {"vadd v1, v2, v3.h3", "vadd v1, v2, v3[7]"},
        {"vadd v1, v2, v3.q0", "vadd v1, v2, v3[2]"},
        {"vadd v1, v2, v3.q1", "vadd v1, v2, v3[3]"},
        {"vadd v1, v2, v3.v", "vadd v1, v2, v3[0]"},
        {"vadd $v01, $v02, $v03, e(3)", "vadd v1, v2, v3[11]"},
        {"vadd $v01, $v02, $v03, e(0q)", "vadd v1, v2, v3[2]"},
        {"vadd $v01, $v02, $v03, e(1h)", "vadd v1, v2, v3[5]"},
        {"vadd $v01, $v02, $v03, e(v)", "vadd v1, v2, v3[0]"},
        {"vadd $v01, $v02, $v03, 5", "vadd v1, v2, v3[5]"},
        {"vadd $v01 , $v02 , $v03 , 15", "vadd v1, v2, v3[15]"},
        // no element: 0
        {"vadd v1, v2, v3", "vadd v1, v2, v3[0]"},
        {"vmrg $v31, $v30, $v29", "vmrg v31, v30, v29[0]"},
    });
    // A register name takes the suffix as a register does.
    expect_same({{"vadd vx, vx, vx.e1", "vadd v5, v5, v5[9]"}, {"vadd vx, vx, vx[1q]", "vadd v5, v5, v5[3]"}},
                ".equ vx, v5\n");
    // This assembler's own reading comes first: a constant named e3 is its value.
    expect_same({{"vadd v1, v2, v3[e3]", "vadd v1, v2, v3[5]"}}, ".equ e3, 5\n");
}

// The own index, read at once where it is one or two digits, is the
// number the evaluator reads.
TEST(VectorSpellings, OwnIndexReadAtOnceOrEvaluated) {
    expect_same({
        {"vadd v1, v2, v3[08]", "vadd v1, v2, v3[8]"},
        {"vadd v1, v2, v3[015]", "vadd v1, v2, v3[15]"},
        {"vadd v1, v2, v3[ 7]", "vadd v1, v2, v3[7]"},
        {"vadd v1, v2, v3[3+4]", "vadd v1, v2, v3[7]"},
        {"mtc2 t0, v1[031]", "mtc2 t0, v1[31]"},
        {"lqv v1[0x3], 0(t0)", "lqv v1[3], 0(t0)"},
    });
}

TEST(VectorSpellings, TwoOperandVectorOperations) {
    expect_same({
        {"vadd v1, v2[0]", "vadd v1, v1, v2[0]"},
        {"vsub v31, v31", "vsub v31, v31, v31[0]"},
        {"vmulf $v01, $v02.e3", "vmulf v1, v1, v2[11]"},
        {"vmudn $v01, $v02, e(3)", "vmudn v1, v1, v2[11]"},
        {"vand v1, v2[e8]", "vand v1, v1, v2[8]"},
        {"vge v1, v2[1q]", "vge v1, v1, v2[3]"},
        {"vor v4, v5, 9", "vor v4, v4, v5[9]"},
    });
    expect_same({{"vadd vx, vx.e1", "vadd v5, v5, v5[9]"}}, ".equ vx, v5\n");
    // GNU as writes vs 0 for these, the others vd: no two-operand form
    for (const char* line : {"vrndp v1, v2[0]", "vrndn v1, v2, e(3)", "vmacq v1, v2"}) {
        const std::string m = std::string(line).substr(0, 5);
        expect_errors({{line, "`" + m + "' has no two-operand form here (the other toolchains read it differently): "
                                       "write vd, vs, vt"}});
    }
    expect_same({{"vrndp v1, v2, v3.e3", "vrndp v1, v2, v3[11]"}});  // three registers: as everywhere
}

// A single-lane word from its fields: vd, de (the whole vs field), vt, e.
uint32_t lane_word(const std::string& mnemonic, uint32_t vd, uint32_t de, uint32_t vt, uint32_t e) {
    const uint32_t match = word_of(mnemonic + " v0[0], v0[0]") & ~rsp::F_EL.bits();
    return match | rsp::F_VD.pack(vd) | rsp::F_VS1.pack(de) | rsp::F_VS2.pack(vt) | rsp::F_EL.pack(e);
}

TEST(VectorSpellings, ElementsOfSingleLaneOperations) {
    // GNU as: .eN is lane N on both sides, de = 8 + N in the vs field
    const uint32_t gnu = lane_word("vrcp", 1, 11, 2, 13);
    for (const char* line : {"vrcp $v01.e3, $v02.e5", "vrcp $v01, e(3), $v02.e5", "vrcp $v01.e3, $v02, e(5)",
                             "vrcp $v01, e(3), $v02, e(5)"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(word_of(line), gnu);
    }
    EXPECT_EQ(word_of("vrcp $v01, 3, $v02, 5"), lane_word("vrcp", 1, 3, 2, 5));  // raw fields
    EXPECT_EQ(word_of("vmov v7[e11], v8[e8]"), lane_word("vmov", 7, 11, 8, 8));  // bass: raw fields
    expect_same({
        {"vrcp v1[e3], v2[e13]", "vrcp v1[3], v2[5]"},
        {"vrsqh v1[e0], v2[e8]", "vrsqh v1[0], v2[0]"},
        {"vrcp v1[1], v2.e3", "vrcp v1[1], v2[3]"},
    });
}

TEST(VectorSpellings, ElementsOfMoves) {
    // The field is twice the byte index: GNU as' .eN is byte 2N, .bN byte N
    expect_same({
        {"mtc2 t0, $v01.e3", "mtc2 t0, v1[12]"},
        {"mtc2 t0, $v01.e7", "mtc2 t0, v1[28]"},
        {"mfc2 t0, $v01.b5", "mfc2 t0, v1[10]"},
        {"mfc2 t0, $v01.b15", "mfc2 t0, v1[30]"},
        {"mtc2 t0, $v01, 3", "mtc2 t0, v1[6]"},
        {"mtc2 t0, $v01, e(7)", "mtc2 t0, v1[28]"},
        {"mfc2 t1, v2[e15]", "mfc2 t1, v2[30]"},  // bass: the byte index
        {"mfc2 t1, v2[e0]", "mfc2 t1, v2[0]"},
    });
}

TEST(VectorSpellings, LoadsAndStores) {
    expect_same({
        // GNU as: .eN is byte 2N, but N on lpv, luv, spv, suv; .bN byte N
        {"lsv $v02.e7, 0, t0", "lsv v2[14], 0(t0)"},
        {"lpv $v02.e7, 0, t0", "lpv v2[7], 0(t0)"},
        {"suv $v02.e3, 8, t0", "suv v2[3], 8(t0)"},
        {"ltv $v02.e3, 0, t0", "ltv v2[6], 0(t0)"},
        {"lbv $v01.b5, 3, t0", "lbv v1[5], 3(t0)"},
        // the comma forms: offsets in bytes
        {"lqv $v01, 0x10, t0", "lqv v1[0], 16(t0)"},
        {"lqv $v01.e0, 0x10, t0", "lqv v1[0], 16(t0)"},
        {"ldv $v01, 8, 0x10, t0", "ldv v1[8], 16(t0)"},
        {"lqv $v01.e1, -16, s0", "lqv v1[2], -16(s0)"},
        {"lqv v1, e(1), 16, t0", "lqv v1[2], 16(t0)"},
        {"sqv v1[3], 16 * 2, t0", "sqv v1[3], 32(t0)"},
        // other elements with offset(base)
        {"lsv v2[e7], 0(t0)", "lsv v2[7], 0(t0)"},
        {"sqv $v01.e4, -32(sp)", "sqv v1[8], -32(sp)"},
    });
    EXPECT_EQ(word_of("lqv $v01.e1, -16, s0") & rsp::F_OFFSET.bits(), 0x7Fu);
    const auto offset_range = [](const std::string& tok) {
        return "Paramater `" + tok + "' out of valid range (-3f0 - 3f0)";
    };
    expect_errors({
        {"lqv $v01, 8, t0", "offset must be 16 byte aligned"},
        {"lqv $v01, 1024, t0", offset_range("1024")},
        {"lqv $v01, -1024, t0", offset_range("-1024")},  // GNU as takes -64 units; the limit stays 63
        {"lqv $v01, 16, bogus", "`bogus' is not a valid register"},
        {"lqv bogus, 16, t0", "Syntax error: Missing 3 paramaters"},
    });
}

TEST(VectorSpellings, Vsar) {
    expect_same({
        {"vsar v1, COP2_ACC_HI", "vsaw v1, ACCUM_H"},
        {"vsar $v01, COP2_ACC_MD", "vsaw v1, ACCUM_M"},
        {"vsar v1, COP2_ACC_LO", "vsaw v1, ACCUM_L"},
        {"vsar v1, ACCUM_L", "vsaw v1, ACCUM_L"},
        {"vsar v1, 9", "vsaw v1, 9"},
    });
    // armips' vsar $v28, $v28, $v28[1]: vs and vt written, the middle slice
    for (const char* line : {"vsar v28, v28, v28[9]", "vsar v28, v28[e9]", "vsar $v28, $v28, $v28[1w]",
                             "vsar $v28, $v28, $v28.e1"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(word_of(line), 0x4B3CE71Du);
    }
    const uint32_t lo = word_of("vsaw v1, ACCUM_L");
    EXPECT_EQ(word_of("vsar v1, v2, v3[e10]"), lo | rsp::F_VS1.pack(2) | rsp::F_VS2.pack(3));
    const std::string slice = "' names no accumulator slice: write 8, 9 or 10 (COP2_ACC_HI, COP2_ACC_MD, COP2_ACC_LO)";
    expect_errors({
        {"vsar v28, v28, v28[1]", "`v28[1]" + slice},  // [N] is the raw field here, as everywhere
        {"vsar v1, v2, v3", "`v3" + slice},
        {"vsar v1, v2[e11]", "`v2[e11]" + slice},
        {"vsar v1, 7", "Unknown accumulator `7'"},
        {"vsar v1, COP2_ACC", "Unknown accumulator `COP2_ACC'"},
        {"vsar v1, v2, bogus", "`bogus' is not a valid register"},
        {"vsar bogus, COP2_ACC_HI", "`bogus' is not a valid register"},
        {"vsar v1", missing1},
        {"vsar", "Syntax error: Missing 2 paramaters"},
        {"vsar v1, v2, v3, COP2_ACC_MD", "Unrecognized vsar operands `v1, v2, v3, COP2_ACC_MD'"},
    });
    // vsaw keeps its syntax
    expect_errors({{"vsaw v1, COP2_ACC_HI", "Unknown accumulator `COP2_ACC_HI'"}});
}

TEST(VectorSpellings, Errors) {
    expect_errors({
        // out of range, for the spelling's own number
        {"vadd v1, v2, v3.e8", range(".e8", 0, 7)},
        {"vadd v1, v2, v3.h4", range(".h4", 0, 3)},
        {"vadd v1, v2, v3[2q]", range("[2q]", 0, 1)},
        {"vadd v1, v2, v3[4h]", range("[4h]", 0, 3)},
        {"vadd v1, v2, v3[8w]", range("[8w]", 0, 7)},
        {"vadd v1, v2, v3[e16]", range("[e16]", 0, 15)},
        {"vadd v1, v2, v3, 16", range("16", 0, 15)},
        {"vadd v1, v2, v3, e(8)", range("e(8)", 0, 7)},
        {"vrcp v1[e32], v2[e0]", range("[e32]", 0, 31)},
        {"mtc2 t0, $v01.b16", range(".b16", 0, 15)},
        {"lpv $v01.e8, 0, t0", range(".e8", 0, 7)},
        // a spelling that has no meaning on the class
        {"vadd v1, v2, v3.b0", meaningless(".b0", "vadd")},
        {"lqv $v01.v, 0, t0", meaningless(".v", "lqv")},
        {"lqv $v01.h0, 0, t0", meaningless(".h0", "lqv")},
        {"lpv $v01.b3, 0, t0", meaningless(".b3", "lpv")},
        {"stv $v01.b3, 0, t0", meaningless(".b3", "stv")},
        {"lqv v1[1q], 0(t0)", meaningless("[1q]", "lqv")},
        {"mtc2 t0, $v01.v", meaningless(".v", "mtc2")},
        {"mfc2 t0, $v01, e(1q)", meaningless("e(1q)", "mfc2")},
        {"vrcp $v01.h1, $v02.e0", meaningless(".h1", "vrcp")},
        {"vrcp v1[1], v2[3w]", meaningless("[3w]", "vrcp")},
        // armips' letters, once read as the number with a warning
        {"mtc2 t0, v1[3q]", meaningless("[3q]", "mtc2")},
        {"vrcp v1[1], v2[3q]", meaningless("[3q]", "vrcp")},
        // elements still required, and the blank before "[" still refused
        {"vrcp $v01.e3, $v02", "Syntax error: Missing 3 paramaters"},
        {"mtc2 t0, $v01", missing1},
        {"vadd v1, v2, v3 [5]", missing1},
        {"vadd v1, v2, v3 .e3", missing1},
        // a register name that holds an element
        {".equ k1, v5[15]\nvadd v1, v2, k1.e3", "Register name `k1' holds an element already"},
        {".equ k1, v5[15]\nvadd k1, v2", "Register name `k1' holds an element, which is not read here"},
    });
    // Text after this assembler's own operands keeps its warning.
    expect_words({
        {"vadd v1, v2, v3[0], 5", 0x4A031050, "Ignored text `, 5' after `vadd v1, v2, v3[0]'"},
        {"lqv v1[0], 16(t0), x", 0xC9012001, "Ignored text `, x' after `lqv v1[0], 16(t0)'"},
        {"vadd v1, v2, v3[1q] x", 0x4A231050, "Ignored text `q] x' after `vadd v1, v2, v3[1'"},
    });
}

// Lines of every vector row with their elements in every toolchain's
// spelling, two-operand operations and comma loads (the fuzz target's
// lines): each valid line assembles, alone, to the word of its values.
TEST(VectorSpellings, EveryVectorRowInEverySpelling) {
    std::minstd_rand rng(17);
    testgen::chooser choose = testgen::engine_chooser(rng);
    testgen::line_maker maker(
        choose, {.every_base = true, .varied_commas = true, .other_spellings = true, .vector_forms = true});
    int checked = 0;
    for (const rsp::op_row& row : rsp::op_rows()) {
        bool vector = false;
        testgen::for_each_part(row, [&](const rsp::operand_part& p) {
            vector = vector || p.syntax == rsp::part_syntax::index;
        });
        if (!row.assembles() || !vector) continue;
        for (int i = 0; i < 150; ++i) {
            const testgen::line l = maker.make(row, 0x80);
            if (!l.valid) continue;
            SCOPED_TRACE(l.text);
            assembled r = assemble(l.text + "\n");
            ASSERT_EQ(r.size, 4) << r.messages;
            EXPECT_EQ(rsp::U32(r.image.data()), l.word) << std::hex << l.word;
            ++checked;
        }
    }
    EXPECT_GT(checked, 5000);
}

}  // namespace
