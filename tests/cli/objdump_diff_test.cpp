// dunvik against GNU objdump for MIPS on random scalar words: after both
// listings are brought to one form (register names, numbers as values,
// "imm(reg)" split, dunvik's own operand order of jalr and its "nop",
// objdump's "neg"/"negu" for a sub/subu from r0), every
// word must give the same mnemonic and operands.
//
// The words use only the fields each instruction reads; the fields dunvik
// ignores stay 0, since objdump shows or rejects them.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "rsp_word.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

using namespace rsp;

// Builds an image of random scalar words, disassembles it with both programs and compares the two
// listings one instruction at a time. Each kind pairs the fixed bits of an instruction with the
// fields that may vary, and random_word fills only those fields. The two listing functions then
// bring their program's text to insn values through the shared parse and normal_operand. Position
// alone links the two lists to the image, so each must hold one entry for each word, and the sizes
// are checked before any entry is indexed.
enum class uses { rd_rt_sa, rd_rt_rs, rs, rs_rd, none, rd_rs_rt, rs_imm, target, rs_rt_imm, rt_rs_imm, rt_imm };

// The bits that fields lets vary must be 0 in base, because random_word ORs the random bits in and
// cannot clear a bit that base has set.
struct kind {
    uint32_t base;  // opcode and selector
    uses fields;
};

std::vector<kind> scalar_kinds() {
    std::vector<kind> k;
    auto special = [&](uint32_t fn, uses u) { k.push_back({MKOP(OP_SPECIAL) | MKFUNCT(fn), u}); };
    for (uint32_t fn : {FN_SLL, FN_SRL, FN_SRA}) special(fn, uses::rd_rt_sa);
    for (uint32_t fn : {FN_SLLV, FN_SRLV, FN_SRAV}) special(fn, uses::rd_rt_rs);
    special(FN_JR, uses::rs);
    special(FN_JALR, uses::rs_rd);
    special(FN_BREAK, uses::none);
    for (uint32_t fn : {FN_ADD, FN_ADDU, FN_SUB, FN_SUBU, FN_AND, FN_OR, FN_XOR, FN_NOR, FN_SLT, FN_SLTU})
        special(fn, uses::rd_rs_rt);
    // Here rt selects the branch, so it is part of base. rs_imm leaves rt out of the random mask;
    // a set that included it would turn one branch into another.
    for (uint32_t rt : {RI_BLTZ, RI_BGEZ, RI_BLTZAL, RI_BGEZAL})
        k.push_back({MKOP(OP_REGIMM) | MKRT(rt), uses::rs_imm});
    for (uint32_t op : {OP_J, OP_JAL}) k.push_back({MKOP(op), uses::target});
    for (uint32_t op : {OP_BEQ, OP_BNE}) k.push_back({MKOP(op), uses::rs_rt_imm});
    for (uint32_t op : {OP_BLEZ, OP_BGTZ}) k.push_back({MKOP(op), uses::rs_imm});
    for (uint32_t op : {OP_ADDI, OP_ADDIU, OP_SLTI, OP_SLTIU, OP_ANDI, OP_ORI, OP_XORI, OP_LB, OP_LH, OP_LW, OP_LBU,
                        OP_LHU, OP_SB, OP_SH, OP_SW})
        k.push_back({MKOP(op), uses::rt_rs_imm});
    k.push_back({MKOP(OP_LUI), uses::rt_imm});
    return k;
}

uint32_t random_word(const kind& k, std::mt19937& rng) {
    const uint32_t r = rng();
    uint32_t mask = 0;
    switch (k.fields) {
        case uses::rd_rt_sa: mask = F_RD.bits() | F_RT.bits() | F_SA.bits(); break;
        case uses::rd_rt_rs:
        // The two orders share one mask: they differ in how the operands are written, not in which
        // bits are read.
        case uses::rd_rs_rt: mask = F_RD.bits() | F_RT.bits() | F_RS.bits(); break;
        case uses::rs: mask = F_RS.bits(); break;
        case uses::rs_rd: mask = F_RS.bits() | F_RD.bits(); break;
        case uses::none: mask = 0; break;
        case uses::rs_imm: mask = F_RS.bits() | F_IMM.bits(); break;
        case uses::target: mask = F_TARGET.bits(); break;
        case uses::rs_rt_imm:
        case uses::rt_rs_imm: mask = F_RS.bits() | F_RT.bits() | F_IMM.bits(); break;
        case uses::rt_imm: mask = F_RT.bits() | F_IMM.bits(); break;
    }
    // Each field takes the bits of r at its own position. For addiu, base 0x24000000 and mask
    // 0x03ffffff turn r = 0x12345678 into 0x26345678.
    return k.base | (r & mask);
}

// One instruction: the mnemonic and its operands, registers by name and
// numbers as 32-bit values.
struct insn {
    std::string mnemonic;
    std::vector<std::string> operands;
    bool operator==(const insn&) const = default;
};

std::ostream& operator<<(std::ostream& os, const insn& i) {
    os << i.mnemonic;
    for (const std::string& o : i.operands) os << " [" << o << "]";
    return os;
}

// The casts matter for bytes above 0x7f: isspace is undefined for a negative char value.
std::string trim(std::string s) {
    while (!s.empty() && isspace((unsigned char)s.back())) s.pop_back();
    size_t b = 0;
    while (b < s.size() && isspace((unsigned char)s[b])) ++b;
    return s.substr(b);
}

std::string normal_operand(std::string o) {
    o = trim(o);
    if (o == "zero") return "r0";
    if (o == "s8") return "fp";
    // Labels name their address.
    for (const char* prefix : {"func_", "l_"})
        if (o.rfind(prefix, 0) == 0) o = o.substr(std::string(prefix).size());
    // s points into o, so o must not change from here on; the prefixes are removed before this.
    const char* s = o.c_str();
    if (*s == '-' || isdigit((unsigned char)*s)) {
        char* end = nullptr;
        // Base 0 accepts decimal and 0x forms alike, and the cast to 32 bits joins signed and
        // unsigned spellings: -1, -0x0001 and 0xffffffff all become "4294967295". Text with
        // anything left after the number is returned unchanged.
        long long v = std::strtoll(s, &end, 0);
        if (end && *end == '\0') return std::to_string(uint32_t(v));
    }
    return o;
}

insn parse(const std::string& mnemonic, const std::string& operand_text, char separator) {
    insn i{trim(mnemonic), {}};
    std::string rest = trim(operand_text);
    if (rest.empty()) return i;
    std::string part;
    std::istringstream in(rest);
    while (std::getline(in, part, separator)) {
        size_t paren = part.find('(');
        // The search for the parenthesis comes first, so back() is not reached for an empty part.
        // "0x10(sp)" gives the operands "16" and "sp", offset before base.
        if (paren != std::string::npos && part.back() == ')') {
            i.operands.push_back(normal_operand(part.substr(0, paren)));
            i.operands.push_back(normal_operand(part.substr(paren + 1, part.size() - paren - 2)));
        } else {
            i.operands.push_back(normal_operand(part));
        }
    }
    return i;
}

// "  80:\t2508ffff \taddiu\tt0,t0,-1"
std::vector<insn> objdump_listing(const std::string& text) {
    std::vector<insn> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::istringstream l(line);
        std::string col;
        while (std::getline(l, col, '\t')) cols.push_back(col);
        // Only lines with an address ending in a colon, the raw word and a mnemonic count, which
        // drops the headings. The emptiness test must precede back().
        if (cols.size() < 3 || trim(cols[0]).empty() || trim(cols[0]).back() != ':') continue;
        // An instruction without operands may have no fourth column; it then gets an empty operand
        // list.
        insn i = parse(cols[2], cols.size() > 3 ? cols[3] : "", ',');
        // objdump keeps these two aliases even with no-aliases.
        if ((i.mnemonic == "neg" || i.mnemonic == "negu") && i.operands.size() == 2)
            i = {i.mnemonic == "neg" ? "sub" : "subu", {i.operands[0], "r0", i.operands[1]}};
        out.push_back(i);
    }
    return out;
}

// "\taddiu  t0, t0, -0x0001", with dunvik's own forms turned into objdump's.
std::vector<insn> dunvik_listing(const std::string& text) {
    std::vector<insn> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Keeps lines that start with a tab, except directives, whose next character is a dot. The
        // size test guards line[1].
        if (line.size() < 2 || line[0] != '\t' || line[1] == '.') continue;
        // The search starts after the tab, so in "\taddiu  t0" the space is found at 6 and the
        // mnemonic is the 5 characters from 1. parse trims the remaining spaces.
        const size_t space = line.find(' ', 1);
        insn i = parse(line.substr(1, space == std::string::npos ? std::string::npos : space - 1),
                       space == std::string::npos ? "" : line.substr(space), ',');
        // The all-zero word encodes sll r0, r0, 0.
        if (i.mnemonic == "nop") i = {"sll", {"r0", "r0", "0"}};
        if (i.mnemonic == "jalr" && i.operands.size() == 2) std::swap(i.operands[0], i.operands[1]);
        out.push_back(i);
    }
    return out;
}

TEST(ObjdumpDiff, RandomScalarWords) {
    std::string missing;
    const std::string objdump = find_tools({"mips-linux-gnu-objdump"}, missing)[0];
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";
    const std::vector<kind> kinds = scalar_kinds();
    for (const uint32_t seed : test_seeds({1, 2, 3})) {
        SCOPED_TRACE(seed_trace(seed));
        std::mt19937 rng(seed);
        // More than 4096 bytes (with -O), so that every jump target stands as
        // objdump shows it.
        const size_t count = 3000;
        std::vector<uint32_t> image;
        std::string bytes;
        for (size_t n = 0; n < count; ++n) {
            // The standard fixes the output of mt19937, and a plain modulo picks the kind, so a
            // seed gives the same words with any standard library.
            const uint32_t w = random_word(kinds[rng() % kinds.size()], rng);
            image.push_back(w);
            // Writes the high byte first, the order that -EB makes objdump read: 0x2508ffff
            // becomes 25 08 ff ff.
            for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char(w >> shift));
        }
        temp_dir d;
        d.write("random.bin", bytes);
        program_result ours = run_program(DUNVIK_BIN, {"-O", "random.bin"}, "", d.path());
        ASSERT_EQ(ours.status, 0) << ours.err;
        // The start address matters because branch targets are shown as addresses: a beq at 0x80
        // with immediate 1 goes to 0x80 + 4 + 4 = 0x88.
        program_result theirs = run_program(
            objdump, {"-D", "-b", "binary", "-m", "mips:3000", "-EB", "-M", "no-aliases", "--adjust-vma=0x80",
                      "random.bin"},
            "", d.path());
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        const std::vector<insn> a = dunvik_listing(ours.out), b = objdump_listing(theirs.out);
        // A line wrongly dropped or kept would shift all later pairs, so the test stops here
        // instead of reporting false mismatches.
        ASSERT_EQ(a.size(), count);
        ASSERT_EQ(b.size(), count);
        // Counted anew for each seed; the comparison stops after 20.
        int mismatches = 0;
        for (size_t n = 0; n < count && mismatches < 20; ++n)
            if (!(a[n] == b[n])) {
                ++mismatches;
                // std::hex affects the word and the address, not the operands, which are already
                // strings.
                ADD_FAILURE() << std::hex << "word 0x" << image[n] << " at 0x" << 0x80 + 4 * n << ": dunvik " << a[n]
                              << ", objdump " << b[n];
            }
    }
}

}  // namespace
