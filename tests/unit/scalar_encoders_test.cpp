// The scalar encoders through the whole assembler: operand counts, the order
// in which a form checks its operands, token limits and every message, each
// with the full report of the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_cases.h"
#include "kovel.h"

namespace {

using namespace encoder_cases;

// A register operand may be at most 31 characters long. This one sits at that limit and must still
// be read as a number despite its leading zeros; reg32 adds one zero, leaves the value at 0 and
// must be refused, so length alone decides.
const std::string reg31 = "$" + std::string(30, '0');   // 31 characters: register 0
const std::string reg32 = "$" + std::string(31, '0');   // 32 characters
// Values, jump targets and branch targets share a limit of 63 characters. The pairs below differ
// by a single leading zero, so a token cut to 63 characters instead of refused would show up as a
// different result.
const std::string val63 = std::string(62, '0') + "7";   // 63 characters: the number 7
const std::string val64 = std::string(63, '0') + "7";   // 64 characters
// Two characters of prefix, 57 zeros and four digits make 63. The target is 0x1000, which `j'
// encodes as 0x1000 / 4 = 0x400.
const std::string tgt63 = "0x" + std::string(57, '0') + "1000";
const std::string tgt64 = "0x" + std::string(58, '0') + "1000";
// A leading zero makes the number octal: 0204 is 2 * 64 + 4 = 132 = 0x84. Read as decimal it would
// be another address, and the branch word would not have offset 0.
const std::string br63 = std::string(60, '0') + "204";  // 0x84, the next instruction
const std::string br64 = std::string(61, '0') + "204";

// Lines that must assemble, with the word of each. A third field is the warning for text left over
// once the form has its operands; the word must come out the same with or without that text.
TEST(ScalarEncoders, OperandSyntax) {
    // Branch offsets count words from the instruction after the branch. Code starts at 0x80, so a
    // branch to 0x80 is (0x80 - 0x84) / 4 = -1 = 0xFFFF, and 0x20080 gives 0x7FFF, the furthest
    // forward. `jalr t0, t1' jumps to t0 and links in t1, the reverse of the usual MIPS order.
    // %hi(0x12348000) is 0x1235, not 0x1234, because addiu sign-extends the low half 0x8000 and so
    // takes 0x10000 away again. The shift amount 010 is octal, 8.
    expect_words({
        {"sll t0, t1, 31", 0x000947C0},
        {"sll t0,t1,0x1f", 0x000947C0},
        {"sll t0 ,t1 , 010", 0x00094200},
        {"sll t0, t1, 4junk", 0x00094100, "Ignored text `junk' after `sll t0, t1, 4'"},
        {"add t0,t1,t2", 0x012A4020},
        {"add t0 , t1 ,t2", 0x012A4020},
        {"add t0, t1, t2, t3", 0x012A4020, "Ignored text `, t3' after `add t0, t1, t2'"},
        {"add t0, t1, t2 // note", 0x012A4020}, // so is a comment the line kept
        {"jr t0, t1", 0x01000008, "Ignored text `, t1' after `jr t0'"},
        {"jalr t0", 0x0100F809},                // rd is ra
        {"jalr t0 t1", 0x0100F809, "Ignored text `t1' after `jalr t0'"},  // one operand read
        {"jalr t0, t1", 0x01004809},
        {"j 0x1000", 0x08000400},
        {"jal 0xFFC", 0x0C0003FF},
        {"j 0x3FFFFFC", 0x08FFFFFF},
        {"beq zero, zero, 0x80", 0x1000FFFF},
        {"bne t0, t1, 0x20080", 0x15097FFF},
        {"bgez t0, 0x20080", 0x05017FFF},
        {"lw t0, 4, sp, junk", 0x8FA80004, "Ignored text `, junk' after `lw t0, 4, sp'"},
        // offset(base), as the other toolchains write it: the offset signed, an expression or a half
        {"lw t0, 4(sp)", 0x8FA80004},
        {"sw t1, -8 (a0)", 0xAC89FFF8},
        {"lw t0, -32768(sp)", 0x8FA88000},
        {"lw t0, 4*2( sp )", 0x8FA80008},
        {"lw t0, (sp)", 0x8FA80000},
        {"lw t2, %lo(0x12348010)(t0)", 0x8D0A8010},
        {"lhu t3, (0x10 + 0x80)(a0)", 0x948B0090},
        {"lw t0, 4(sp", 0x8FA80004, "Missing `)' after `lw t0, 4(sp'"},
        {"lw t0, 4(sp) junk", 0x8FA80004, "Ignored text `junk' after `lw t0, 4(sp)'"},
        {"lui t0, %hi(0x12348000)", 0x3C081235},
        {"addiu t0, t0, %lo(0x12348000)", 0x25088000},
        {"ori t0, t0, %lo(0x12348000)", 0x35088000},
        {"mtc0 t0, $SP_STATUS", 0x40882000},
        {"mfc0 t0, $31", 0x4008F800},
        // tokens at their length limits
        {"addu t0, " + reg31 + ", t1", 0x00094021},
        {"addiu t0, t1, " + val63, 0x25280007},
        {"j " + tgt63, 0x08000400},
        {"beq zero, zero, " + br63, 0x10000000},
    });
}

// The number reported is what the form needs minus what was read before reading stopped, not a
// count of the words on the line.
TEST(ScalarEncoders, OperandCounts) {
    // A blank without a comma ends the operands, so `add t0 t1 t2' has read one of three. An empty
    // place ends them too: `add ,t0, t1' has read none, and `subu t0,, t1, t2' one. `sllv t0, t1'
    // still lacks an operand, since the two-operand shorthand that add has does not extend to it.
    // jr, jalr, j and jal have messages of their own without a number.
    expect_errors({
        {"add t0", "Syntax error: Missing 2 paramaters"},  // "add t0, t1" is add t0, t0, t1
        {"add", "Syntax error: Missing 3 paramaters"},
        {"add t0 t1 t2", "Syntax error: Missing 2 paramaters"},  // stops at the blank
        {"add t0, t1,", "Syntax error: Missing 1 paramater"},
        {"add ,t0, t1", "Syntax error: Missing 3 paramaters"},
        {"subu t0,, t1, t2", "Syntax error: Missing 2 paramaters"},
        {"sllv t0, t1", "Syntax error: Missing 1 paramater"},
        {"sll t0, t1", "Syntax error: Missing 1 paramater"},
        {"sll t0, t1, four", "Syntax error: Missing 1 paramater"},  // the shift amount is a plain number
        {"sra t0", "Syntax error: Missing 2 paramaters"},
        {"bltz t0", "Syntax error: Missing 1 paramater"},
        {"bgezal", "Syntax error: Missing 2 paramaters"},
        {"beq t0, t1", "Syntax error: Missing 1 paramater"},
        {"blez t0", "Syntax error: Missing 1 paramater"},
        {"addiu t0, t1", "Syntax error: Missing 1 paramater"},
        {"ori t0", "Syntax error: Missing 2 paramaters"},
        {"lui t0", "Syntax error: Missing 1 paramater"},
        {"lw t0, 4 sp", "Syntax error: Missing 1 paramater"},
        {"sw t0", "Syntax error: Missing 2 paramaters"},
        {"mfc0 t0", "Syntax error: Missing 1 paramater"},
        {"mtc0", "Syntax error: Missing 2 paramaters"},
        {"jr", "Syntax error: missing paramater"},
        {"jr ,t0", "Syntax error: missing paramater"},
        {"jalr", "Syntax error: missing paramater"},
        {"jalr ,bogus", "Syntax error: missing paramater"},
        {"j", "Syntax error: missing target"},
        {"jal ,0x1000", "Syntax error: missing target"},
    });
}

// Lines with several bad operands pin down which one is reported. Reordering the checks in an
// encoder changes these messages even though valid code still assembles to the same words.
TEST(ScalarEncoders, FirstBadOperandInCheckOrder) {
    // Most forms check from left to right, but shifts look at the amount before the registers, and
    // jalr looks at its second operand first. Loads and stores go register, offset, base. In the
    // comma form the offset is unsigned, so -4 fails there although `-8 (a0)' is accepted in
    // parentheses. Register names are case-sensitive: T2 and sp_status are both unknown.
    expect_errors({
        {"sub t0, bogus, t2", "`bogus' is not a valid register"},
        {"sub bad1, bad2, bad3", "`bad1' is not a valid register"},
        {"and t0, t1, T2", "`T2' is not a valid register"},
        {"srav t0, bad1, bad2", "`bad1' is not a valid register"},
        {"sllv t0, t1, $32", "`$32' is not a valid register"},
        {"sll bogus, t1, 40", "Overflow error: shift amount must be between 0 and 31"},  // before the registers
        {"sll t0, bad1, 3", "`bad1' is not a valid register"},
        {"srl bad0, bad1, 3", "`bad0' is not a valid register"},
        {"jr r5", "`r5' is not a valid register"},
        {"jalr bad1, bad2", "`bad2' is not a valid register"},  // rd first
        {"jalr bad1, t0", "`bad1' is not a valid register"},
        {"jalr bad1", "`bad1' is not a valid register"},
        {"beq bad1, bad2, nowhere", "`bad1' is not a valid register"},
        {"bne t0, bad2, nowhere", "`bad2' is not a valid register"},
        {"bne t0, t1, nowhere", "`nowhere' is not a valid branch"},
        {"blez bad1, nowhere", "`bad1' is not a valid register"},
        {"bgtz t0, nowhere", "`nowhere' is not a valid branch"},
        {"bltz bad1, nowhere", "`bad1' is not a valid register"},
        {"bgezal t0, nowhere", "`nowhere' is not a valid branch"},
        {"addiu bad1, bad2, x", "`bad1' is not a valid register"},
        {"slti t0, bad2, x", "`bad2' is not a valid register"},
        {"sltiu t0, t1, x", "`x' is not a valid immediate value"},
        {"andi t0, bad2, -1", "`bad2' is not a valid register"},
        {"xori t0, t1, x", "`x' is not a valid immediate value"},
        {"lui bad1, x", "`bad1' is not a valid register"},
        {"lui t0, x", "`x' is not a valid immediate value"},
        {"lw bad1, x, bad3", "`bad1' is not a valid register"},
        {"lh t0, x, bad3", "`x' is not a valid immediate value"},  // offset before base
        {"sb t0, -4, bad3", "immediate value `-4' out of range"},
        {"sh t0, 4, bad3", "`bad3' is not a valid register"},
        {"mfc0 bad1, bad2", "`bad1' is not a valid register"},
        {"mtc0 t0, sp_status", "`sp_status' is not a valid register"},
        {"mtc0 t0, t1", "`t1' is not a valid register"},
        {"mfc0 t0, $32", "`$32' is not a valid register"},
    });
}

// Operands that are readable but unusable, at the first value past a limit where there is one. The
// message quotes the operand as written in the source, not its computed value.
TEST(ScalarEncoders, ValueMessages) {
    // 4294967296 is 2^32, which would become a valid shift of 0 if cut to 32 bits before the
    // check. ori takes 0 to 0xFFFF and so refuses -1, while addi is signed and stops at 0x7FFF.
    // The branch to 0x20084 needs (0x20084 - 0x84) / 4 = 0x8000 words, one more than fits; the
    // bltzal at 0x84 needs (-0x1FF80 - 0x88) / 4 = -0x8002, below the minimum of -0x8000. In the
    // unaligned cases `odd' is 0x81.
    expect_errors({
        {"sll t0, t1, 32", "Overflow error: shift amount must be between 0 and 31"},
        {"sra t0, t1, -1", "Overflow error: shift amount must be between 0 and 31"},
        {"srl t0, t1, 4294967296", "Overflow error: shift amount must be between 0 and 31"},
        {"ori t0, t1, -1", "immediate value `-1' out of range"},
        {"addi t0, t1, 0x8000", "immediate value `0x8000' out of range"},
        {"lui t0, 0x10000", "immediate value `0x10000' out of range"},
        {"lw t0, 32768(sp)", "immediate value `32768' out of range"},  // offset(base) is signed
        {"lw t0, 4(bogus)", "`bogus' is not a valid register"},
        {"data:\nlui t0, %hi(data", "Missing terminating `)'\n"},
        {"ori t0, t0, %lo(0x12", "Missing terminating `)'\n"},
        {"j nowhere", "`nowhere' is not a valid target"},
        {"jal 0x80000000", "`0x80000000' is not a valid target"},
        {"j 0x4000000", "Target `0x4000000' out of range\n"},
        {"jal -4", "Target `-4' out of range\n"},
        {"beq zero, zero, 0x82", "Unaligned branch target `0x82'"},
        {".byte 1\nodd: .byte 2\nnop\nbgez t0, odd", "Unaligned branch target `odd'"},
        {"bne t0, t1, 0x20084", "Branch target `0x20084' out of range"},
        {"nop\nbltzal t0, -0x1FF80", "Branch target `-0x1FF80' out of range"},
        // a jump target must be a word address: the word keeps only bits 25-2
        {"j 0x1002", "Unaligned jump target `0x1002'"},
        {".byte 1\nodd: .byte 2\nnop\njal odd", "Unaligned jump target `odd'"},
    });
}

// An overlong token counts as an invalid operand and is quoted in full, not shortened. It is
// reported in its usual turn: a bad register checked earlier still wins, and a bad base checked
// later does not.
TEST(ScalarEncoders, TokensBeyondTheirLimits) {
    expect_errors({
        {"addu t0, " + reg32 + ", t1", "`" + reg32 + "' is not a valid register"},
        {"mtc0 t0, " + reg32, "`" + reg32 + "' is not a valid register"},
        {"addiu t0, t1, " + val64, "`" + val64 + "' is not a valid immediate value"},
        {"lw t0, " + val64 + ", bad", "`" + val64 + "' is not a valid immediate value"},  // at its place in the order
        {"addiu bad, t1, " + val64, "`bad' is not a valid register"},
        {"j " + tgt64, "`" + tgt64 + "' is not a valid target"},
        {"beq zero, zero, " + br64, "`" + br64 + "' is not a valid branch"},
        {"bltz bad, " + br64, "`bad' is not a valid register"},
    });
}

// Labels must resolve in both directions and in each kind of field: branch offset, jump target,
// %hi and %lo.
TEST(ScalarEncoders, LabelsAboveAndBelow) {
    // Six instructions from 0x80 put top at 0x80 and bottom at 0x80 + 24 = 0x98. Adding or
    // removing an instruction moves bottom and changes the words that refer to it.
    assembled r = assemble(
        "top:\n"
        "  beq t0, t1, top\n"
        "  bne t0, t1, bottom\n"
        "  j bottom\n"
        "  jal top\n"
        "  lui t0, %hi(bottom)\n"
        "  addiu t0, t0, %lo(bottom)\n"
        "bottom:\n");
    // This must stop the test on a mismatch, because the loop below reads 24 bytes of the image.
    ASSERT_EQ(r.size, 24) << r.messages;
    // The beq goes back one word from 0x84, so 0xFFFF. The bne at 0x84 counts from 0x88: (0x98 -
    // 0x88) / 4 = 4. The jumps hold 0x98 / 4 = 0x26 and 0x80 / 4 = 0x20. bottom is below 0x8000,
    // so its high half is 0 and its low half 0x98.
    const uint32_t words[] = {0x1109FFFF, 0x15090004, 0x08000026, 0x0C000020, 0x3C080000, 0x25080098};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rsp::U32(&r.image[4 * i]), words[i]) << i;
}

}  // namespace

// Jumps from code at the RSP's own addresses reach their own 256 MiB region:
// the field holds target bits 27-2, the word GNU as and ld write.
TEST(ScalarEncoders, JumpsWithinTheRegionOfHighCode) {
    struct jump_case {
        uint32_t pc;
        std::string source;
        uint32_t word;  // of the last line; 0 with a message
        std::string message;
    };
    // Puts start at pc, helper at pc + 4 and the jump under test at pc + 8.
    const std::string calls = "start: nop\nhelper: nop\n";
    // helper at 0x04001004 gives the field 0x04001004 / 4 = 0x01000401, and from 0xA4001000 the
    // same, since the top four address bits are not in the word. Those bits come from the delay
    // slot's address, so a target in another region is out of range. Code whose delay slot lies
    // below 0x04000000 is held to targets below 0x04000000: a jump at 0x03FFFFF8 has its slot at
    // 0x03FFFFFC and fails, while one at 0x03FFFFFC has its slot at 0x04000000 and passes.
    const jump_case cases[] = {
        {0x04001000, calls + "jal helper", 0x0D000401, ""},
        {0xA4001000, calls + "jal helper", 0x0D000401, ""},
        {0x04001000, calls + "j start", 0x09000400, ""},
        {0x80000000, "start: j start", 0x08000000, ""},  // the target's bits equal the failure value
        {0x04001000, calls + "j 0x1000", 0x08000400, ""},  // low targets as before
        {0x04001000, calls + "j 0x0FFFFFFC", 0x0BFFFFFF, ""},
        {0xA4001000, calls + "j -0x50000000", 0, "Target `-0x50000000' out of range\n"},  // 0xB0000000
        {0x04001000, calls + "j 0x10000000", 0, "Target `0x10000000' out of range\n"},
        {0x80, "j 0x4000000", 0, "Target `0x4000000' out of range\n"},  // from low code, as before
        {0x80, "j -4", 0, "Target `-4' out of range\n"},
        {0x03FFFFF8, "j 0x4000000", 0, "Target `0x4000000' out of range\n"},  // slot below the limit
        {0x03FFFFF8, "nop\nj 0x4000000", 0x09000000, ""},                     // slot at the limit
        {0x04001000, calls + "j 0x04001002", 0, "Unaligned jump target `0x04001002'"},
    };
    for (const jump_case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<uint8_t> image;
        std::string messages;
        // Called directly because the start address differs from case to case, which the
        // one-argument assemble() cannot express.
        int64_t n = kovel::kovel_file(c.pc, c.source, "t.s", image, nullptr, nullptr, messages);
        // An empty message marks a case that must succeed; word is compared in this branch and
        // nowhere else.
        if (c.message.empty()) {
            // n is the image size in bytes on success. Anything under 4 has to end the test here,
            // or the index n - 4 below would wrap around.
            ASSERT_GE(n, 4) << messages;
            EXPECT_EQ(messages, "");
            // The last four bytes are the jump, so it has to stay the last instruction of each
            // source.
            EXPECT_EQ(rsp::U32(&image[size_t(n) - 4]), c.word) << std::hex << rsp::U32(&image[size_t(n) - 4]);
        } else {
            EXPECT_EQ(n, kovel::KOVEL_SOURCE_ERROR);
            // Searches for a part of the report, as other text may surround it. Range messages
            // carry their own newline, so one more follows them here.
            EXPECT_NE(messages.find("Error assembling:\n" + c.message + "\n"), std::string::npos) << messages;
        }
    }
}
