// The vector unit encoders driven through the whole assembler: operand
// counts, every message with its exact text, the check order when two
// operands are bad, the token limits and the load/store offset limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_cases.h"
#include "kovel.h"

namespace {

using namespace encoder_cases;

// The singular form needs its own constant because missing(1) would yield "1 paramaters". The
// spelling "paramater" belongs to the expected text, so it has to change together with the
// assembler's messages.
const std::string missing1 = "Syntax error: Missing 1 paramater";
std::string missing(int n) { return "Syntax error: Missing " + std::to_string(n) + " paramaters"; }
std::string badreg(const std::string& token) { return "`" + token + "' is not a valid register"; }

// The number in each message is the instruction's full operand count less what was read before the
// scan stopped. An element or lane in brackets counts as an operand of its own, and so do a load's
// offset and base: a bare vadd or lqv lacks 4, a bare vsaw 2.
TEST(VectorEncoders, OperandCounts) {
    // A scan that stops early loses everything behind the stop. In "vrcp ve1[1] , ve2[3]" the
    // register and its lane are read, the blank before the comma ends the scan, and 2 of 4 are
    // missing. In "lqv bogus[99], 7" three operands are read, so the missing base is reported and
    // neither the bad register nor the element 99 is.
    expect_errors({
        {"vadd", missing(4)},
        {"vadd ve1 ve2 ve3[0]", missing(3)},    // no comma: one operand read
        {"vadd ve1, ve2, ve3 [0]", missing1},   // "[" must follow the register directly
        {"vadd ve1, ve2, ve3[x]", missing1},
        {"vsaw", missing(2)},
        {"vsaw ve1", missing1},
        {"vsaw ve1 ACCUM_H", missing1},
        {"vrcp", missing(4)},
        {"vrcp ve1", missing(3)},
        {"vrcp ve1[1] , ve2[3]", missing(2)},  // the comma must follow "]" directly
        {"vrcp ve1[1], ve2", missing1},
        {"mfc2", missing(3)},
        {"mfc2 t0, ve1", missing1},
        {"mfc2 t0 ve1[2]", missing(2)},
        {"cfc2", missing(2)},
        {"cfc2 t0, flag1", missing1},  // "FLAG" in capitals only
        {"cfc2 t0, FLAG", missing1},
        {"lqv", missing(4)},
        {"lqv ve1 [0], 0(t0)", missing(3)},
        {"lqv ve1[0] , 16(t0)", missing(2)},
        {"lqv ve1[0], (t0)", missing(2)},
        {"lqv ve1[0], 16 (t0)", missing1},
        {"lqv ve1[0], 16()", missing1},
        // the count is tested before any operand is looked at
        {"vadd bogus, ve2", missing(2)},
        {"lqv bogus[99], 7", missing1},
    });
}

// Different spellings of one instruction must give the same word, and text that is left over or a
// bracket that is not closed costs only a warning. The warning quotes the line up to the point
// where reading stopped, so the second message of a line includes text that the first one called
// ignored.
TEST(VectorEncoders, AcceptedSpellings) {
    // The words can be checked by their fields. For vadd the element is shifted left by 21, the
    // third register by 16, the second by 11 and the first by 6: element 5 adds 0xA00000 to
    // 0x4A031050 and gives 0x4AA31050. vrcp puts its first lane in the field at bit 11 and 8 plus
    // its second lane at bit 21, so lanes 1 and 3 give 0x4B620870. The lqv offset is stored in
    // units of 16 bytes, so 16(t0) ends in 1.
    expect_words({
        {"vadd ve1,ve2,ve3[0]", 0x4A031050},
        {"vadd ve1 , ve2 ,ve3[0]", 0x4A031050},
        {"vadd ve1, ve2, ve3[ 5]", 0x4AA31050},
        {"vadd ve1, ve2, ve3", 0x4A031050},  // no element: element 0
        {"vadd ve1, ve2, ve3[2", 0x4A431050, "Missing `]' after `vadd ve1, ve2, ve3[2'"},
        {"vadd ve1, ve2, ve3[2] ve9, x", 0x4A431050, "Ignored text `ve9, x' after `vadd ve1, ve2, ve3[2]'"},
        {"vadd ve31, v31, $31[15]", 0x4BFFFFD0},
        {"vadd $v31, $v31, $v31[15]", 0x4BFFFFD0},  // other toolchains' spelling, also with two digits
        {"vadd $v01, $v02, $v03[0]", 0x4A031050},
        {"lqv $v01[0], 16(t0)", 0xC9012001},
        {"vadd ve1[7], ve2[3], ve3[0]", 0x4A031050,  // only the third register carries the element
         "Ignored text `[7]' after `vadd ve1'\nIgnored text `[3]' after `vadd ve1[7], ve2'"},
        {"vsaw ve1, 0", 0x4A00005D},
        {"vsaw ve1, 15", 0x4BE0005D},
        {"vsaw ve1, ACCUM_Mfoo", 0x4B20005D, "Ignored text `foo' after `vsaw ve1, ACCUM_M'"},
        {"vrcp ve1[1],ve2[3]", 0x4B620870},
        {"vrcp ve1[7], ve2[7", 0x4BE23870, "Missing `]' after `vrcp ve1[7], ve2[7'"},
        {"mtc2 t0, ve1[31]", 0x48880FC0},
        {"mfc2 t0, ve1[0] junk", 0x48080800, "Ignored text `junk' after `mfc2 t0, ve1[0]'"},
        {"cfc2 t0, FLAG  31", 0x4848F800},  // white space between the word and the number
        {"ctc2 t0 ,FLAG0", 0x48C80000},
        {"lqv ve1[0], 16(t0", 0xC9012001, "Missing `)' after `lqv ve1[0], 16(t0'"},
        {"lqv ve1[0], 0x10(t0)", 0xC9012001},
        {"lqv ve1[0], 16xyz(t0)", 0xC9012001, "Ignored text `xyz' after `lqv ve1[0], 16'"},
        {"lqv ve1[0],16(t0)", 0xC9012001},
    });
}

// The message quotes the register token alone, without its brackets: "bogus[0]" is reported as
// `bogus'. Names are case-sensitive, and a name valid for the other register file is refused too,
// such as t0 where a vector register belongs or ve1 as a base.
TEST(VectorEncoders, RegisterMessages) {
    // A register field has five bits, so 31 is the highest number. If 32 were packed unchecked, it
    // would spill into the next field: as vadd's first register it would set bit 11, the lowest
    // bit of the second register.
    expect_errors({
        {"vmulf ve1, ve2, bogus[0]", badreg("bogus")},
        {"vmulf vf1, ve2, ve3[0]", badreg("vf1")},
        {"vmulf ve1, $vx, ve3[0]", badreg("$vx")},
        {"vmulf ve1, $v32, ve3[0]", badreg("$v32")},
        {"vsaw x1, ACCUM_H", badreg("x1")},
        {"vrcp ve[1], ve2[3]", badreg("ve")},
        {"vrcp ve1[1], t0[3]", badreg("t0")},
        {"mfc2 T0, ve1[2]", badreg("T0")},
        {"mtc2 t0, t1[2]", badreg("t1")},
        {"cfc2 $32, FLAG1", badreg("$32")},
        {"lqv x[0], 0(t0)", badreg("x")},
        {"lqv ve1[0], 0(bogus)", badreg("bogus")},
        {"lqv ve1[0], 0(ve1)", badreg("ve1")},
        // a vector register number must fit its field
        {"vadd v32, ve2, ve3[0]", badreg("v32")},
        {"vadd ve1, v40, ve3[0]", badreg("v40")},
        {"vadd ve1, ve2, v-1[0]", badreg("v-1")},
        {"vadd ve1, ve2, $99999999999[0]", badreg("$99999999999")},
        {"vsaw v40, ACCUM_H", badreg("v40")},
        {"vrcp ve1[1], v33[3]", badreg("v33")},
        {"mfc2 t0, v32[1]", badreg("v32")},
        {"sqv ve-3[0], 0(t0)", badreg("ve-3")},
    });
}

// Valid syntax with a number or selector outside its field. The range messages print the parsed
// value in decimal, while the accumulator message repeats the token as written, so 0x1a stays
// 0x1a.
TEST(VectorEncoders, IndexAndSelectorMessages) {
    // The blanks inside these parentheses are part of the lane message; the element and flag
    // messages have none. The three helpers therefore cannot be merged without changing the
    // expected text.
    auto lane_msg = [](int v) { return "Paramater `" + std::to_string(v) + "' out of valid range ( 0 - 7 )"; };
    auto el_msg = [](int v) { return "Paramater `" + std::to_string(v) + "' out of valid range (0 - 15)"; };
    auto flag_msg = [](int v) { return "Paramater `" + std::to_string(v) + "' out of valid range (0 - 31)"; };
    // This message carries no value, so the same text serves for 32, -1 and 4294967296.
    const std::string dest = "dest paramater must be <= 31 and >= 0";
    // 4294967296 is 2 to the 32nd, which would become a valid 0 if it were cut to 32 bits before
    // the range check.
    expect_errors({
        {"mfc2 t0, ve1[32]", dest},
        {"mtc2 t0, ve1[-1]", dest},
        {"mtc2 t0, ve1[4294967296]", dest},
        {"cfc2 t0, FLAG32", flag_msg(32)},
        {"ctc2 t0, FLAG-1", flag_msg(-1)},
        {"vadd ve1, ve2, ve3[16]", el_msg(16)},
        {"vxor ve1, ve2, ve3[-1]", el_msg(-1)},
        {"vsaw ve1, 16", "Unknown accumulator `16'"},
        {"vsaw ve1, -1", "Unknown accumulator `-1'"},
        {"vsaw ve1, 0x1a", "Unknown accumulator `0x1a'"},
        {"vsaw ve1, ACCUM_X", "Unknown accumulator `ACCUM_X'"},
        {"vsaw ve1, ACCUM_", "Unknown accumulator `ACCUM_'"},
        {"vsaw ve1, ACCUM", "Unknown accumulator `ACCUM'"},
        {"vsaw ve1, accum_h", "Unknown accumulator `accum_h'"},
        {"vsaw ve1, 0x80000000", "Unknown accumulator `0x80000000'"},
        {"vrcp ve1[8], ve2[0]", lane_msg(8)},
        {"vrcph ve1[-1], ve2[0]", lane_msg(-1)},
        {"vmov ve1[0], ve2[8]", lane_msg(8)},
        {"lbv ve1[16], 0(t0)", el_msg(16)},
        {"stv ve1[-1], 0(t0)", el_msg(-1)},
    });
}

// An offset counts bytes in the source but is stored as a signed 7-bit number of units, the unit
// being the size that the instruction aligns to. The limit is 63 units either way, although seven
// bits could also hold -64.
TEST(VectorEncoders, OffsetMessagesAndLimits) {
    // The offset is repeated as the source spells it, but the limits are in hexadecimal without a
    // prefix: 63 units of 16 bytes are 1008, shown as 3f0, and 63 units of 8 are 504, shown as
    // 1f8.
    auto range = [](const std::string& tok, const char* hex) {
        return "Paramater `" + tok + "' out of valid range (-" + hex + " - " + hex + ")";
    };
    // The first three rows fail before any unit is considered: a name that is no number, a value
    // too large for a signed 32-bit integer, and a sign without digits. The range rows use aligned
    // offsets, since a misaligned one would be answered by the alignment message instead.
    expect_errors({
        {"lqv ve1[0], buf(t0)", "Invalid offset `buf'"},
        {"lqv ve1[0], 0x80000000(t0)", "Invalid offset `0x80000000'"},
        {"sbv ve1[0], -(t0)", "Invalid offset `-'"},
        {"lqv ve1[0], 8(t0)", "offset must be 16 byte aligned"},
        {"lqv ve1[0], -8(t0)", "offset must be 16 byte aligned"},
        {"lsv ve1[0], 1(t0)", "offset must be 2 byte aligned"},
        {"llv ve1[0], 6(t0)", "offset must be 4 byte aligned"},
        {"sdv ve1[0], 12(t0)", "offset must be 8 byte aligned"},
        // one unit beyond 63 units on either side, for every unit
        {"lbv ve1[0], 64(t0)", range("64", "3f")},
        {"sbv ve1[0], -64(t0)", range("-64", "3f")},
        {"lsv ve1[0], 128(t0)", range("128", "7e")},
        {"ssv ve1[0], -128(t0)", range("-128", "7e")},
        {"llv ve1[0], 256(t0)", range("256", "fc")},
        {"slv ve1[0], -256(t0)", range("-256", "fc")},
        {"ldv ve1[0], 512(t0)", range("512", "1f8")},
        {"lpv ve1[0], -512(t0)", range("-512", "1f8")},
        {"suv ve1[0], 0x200(t0)", range("0x200", "1f8")},
        {"lqv ve1[0], 1024(t0)", range("1024", "3f0")},
        {"lqv ve1[0], -1024(t0)", range("-1024", "3f0")},
        {"stv ve1[0], 0x7ffffff0(t0)", range("0x7ffffff0", "3f0")},
    });
    // the extremes that are accepted (the fixture source covers every row)
    expect_words({
        {"lbv ve1[0], -63(v0)", 0xC8410041},
        {"lbv ve1[0], 63(v0)", 0xC841003F},
        {"lsv ve1[0], -126(v0)", 0xC8410841},
        {"llv ve1[0], 252(v0)", 0xC841103F},
        {"sdv ve1[0], -504(v0)", 0xE8411841},
        {"lqv ve1[0], -1008(v0)", 0xC8412041},
        {"lqv ve1[0], -0(v0)", 0xC8412000},
    });
}

// Each line holds at least two faults and must report the one that is checked first. For loads and
// stores the order is vector register, element, offset syntax, alignment, range and last the base
// register; 1025 is both misaligned and too large, and gets the alignment message.
TEST(VectorEncoders, CheckOrderWhenTwoOperandsAreBad) {
    expect_errors({
        {"vadd bad1, bad2, ve3[0]", badreg("bad1")},
        {"vadd ve1, bad2, bad3[0]", badreg("bad2")},
        {"vadd ve1, ve2, bad3[99]", badreg("bad3")},  // registers before the element
        {"mfc2 bad, bad2[99]", badreg("bad")},
        {"mfc2 t0, bad2[99]", badreg("bad2")},
        {"cfc2 bad, FLAG99", badreg("bad")},
        {"vsaw bad, ACCUM_X", badreg("bad")},
        {"vrcp bad[9], bad2[9]", badreg("bad")},
        {"vrcp ve1[9], bad2[9]", badreg("bad2")},  // both registers before the lanes
        {"vrcp ve1[8], ve2[9]", "Paramater `8' out of valid range ( 0 - 7 )"},
        {"lqv bad[16], buf(bad2)", badreg("bad")},
        {"lqv ve1[16], buf(bad2)", "Paramater `16' out of valid range (0 - 15)"},
        {"lqv ve1[0], buf(bad2)", "Invalid offset `buf'"},
        {"lqv ve1[0], 1025(bad2)", "offset must be 16 byte aligned"},  // alignment before range
        {"lqv ve1[0], 1024(bad2)", "Paramater `1024' out of valid range (-3f0 - 3f0)"},
    });
}

// Padding with zeros, or with trailing x after ACCUM_L, lengthens a token without changing what it
// means, so the length alone decides whether it is accepted.
TEST(VectorEncoders, TokenLimits) {
    // 31 characters are read; a 32nd refuses the token with its form's message
    const std::string vec31 = "ve" + std::string(28, '0') + "7";
    // Were this token cut to 31 characters instead of refused, the final 7 would be lost and
    // register 0 would be assembled without notice.
    const std::string vec32 = "ve" + std::string(29, '0') + "7";
    const std::string reg31 = "$" + std::string(29, '0') + "5";
    const std::string reg32 = "$" + std::string(30, '0') + "5";
    const std::string acc31 = "ACCUM_L" + std::string(24, 'x');
    const std::string acc32 = "ACCUM_L" + std::string(25, 'x');
    const std::string num31 = std::string(30, '0') + "5";
    const std::string num32 = std::string(31, '0') + "5";
    const std::string off31 = std::string(29, '0') + "20";  // octal 020 = 16
    const std::string off32 = std::string(30, '0') + "20";
    // These stop the test if an edited padding moves a token off the boundary, where the cases
    // below would no longer show the limit.
    ASSERT_EQ(vec31.size(), 31u);
    ASSERT_EQ(reg31.size(), 31u);
    ASSERT_EQ(acc31.size(), 31u);
    ASSERT_EQ(off31.size(), 31u);
    // The padded tokens still give their short values: register 7 puts 0x1C0 in the first word,
    // and offset 020 over base $5 is one unit, giving 0xC8A12001. The long accumulator token is
    // accepted for its ACCUM_L, and its 24 trailing letters are reported as ignored.
    expect_words({
        {"vadd " + vec31 + ", ve2, ve3[0]", 0x4A0311D0},
        {"vsaw ve1, " + acc31, 0x4B40005D, "Ignored text `" + std::string(24, 'x') + "' after `vsaw ve1, ACCUM_L'"},
        {"vsaw ve1, " + num31, 0x4AA0005D},
        {"mfc2 " + reg31 + ", ve1[2]", 0x48050880},
        {"lqv ve1[0], " + off31 + "(" + reg31 + ")", 0xC8A12001},
    });
    expect_errors({
        {"vadd " + vec32 + ", ve2, ve3[0]", badreg(vec32)},
        {"vadd ve1, ve2, " + vec32 + "[0]", badreg(vec32)},
        {"vsaw ve1, " + acc32, "Unknown accumulator `" + acc32 + "'"},
        {"vsaw ve1, " + num32, "Unknown accumulator `" + num32 + "'"},
        {"mfc2 " + reg32 + ", ve1[2]", badreg(reg32)},
        {"lqv ve1[0], " + off32 + "(t0)", "Invalid offset `" + off32 + "'"},
        {"lqv ve1[0], 16(" + reg32 + ")", badreg(reg32)},
        // refused at its place in the check order
        {"lqv ve1[99], " + off32 + "(t0)", "Paramater `99' out of valid range (0 - 15)"},
        {"vsaw " + vec32 + ", " + acc32, badreg(vec32)},
    });
}

}  // namespace
