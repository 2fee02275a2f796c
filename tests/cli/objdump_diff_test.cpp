// dunvik against GNU objdump for MIPS on the rows of the instruction table
// whose operands GNU can spell (instruction_text.h): every such row with its
// operands at the ends of their ranges, then random words. After both
// listings are brought to one form (register names, COP0 registers by
// number, numbers as values, "imm(reg)" split, dunvik's own operand order of
// jalr and its "nop", objdump's "neg"/"negu" for a sub/subu from r0), every
// word must give the same mnemonic and operands. Rows objdump does not know
// for MIPS I are left out, and named.
//
// The words use only the fields each row's operands fill; the fields dunvik
// ignores stay 0, since objdump shows or rejects them.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "image_words.h"
#include "instruction_text.h"
#include "rsp_ops.h"
#include "rsp_regs.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

using namespace rsp;

// The objdump command line for an image at 0x80: MIPS I, register names
// without aliases, COP0 registers by number, runs of zero words listed.
std::vector<std::string> objdump_args(const std::string& file) {
    return {"-D", "-z", "-b", "binary", "-m", "mips:3000", "-EB", "-M", "no-aliases,cp0-names=numeric",
            "--adjust-vma=0x80", file};
}

// A word of `row` with random values in the fields its operands fill.
uint32_t random_word(const op_row& row, std::mt19937& rng) { return row.match | (uint32_t(rng()) & row.ops.bits()); }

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
    for (const reg_name& r : COP0_REGS)
        if (o == r.name) return REG_NUMBER_PREFIX + std::to_string(r.num);
    // Labels name their address.
    for (const char* prefix : {"func_", "l_"})
        if (o.rfind(prefix, 0) == 0) o = o.substr(std::string(prefix).size());
    const char* s = o.c_str();
    if (*s == '-' || isdigit((unsigned char)*s)) {
        char* end = nullptr;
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
        if (cols.size() < 3 || trim(cols[0]).empty() || trim(cols[0]).back() != ':') continue;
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
        if (line.size() < 2 || line[0] != '\t' || line[1] == '.') continue;
        const size_t space = line.find(' ', 1);
        insn i = parse(line.substr(1, space == std::string::npos ? std::string::npos : space - 1),
                       space == std::string::npos ? "" : line.substr(space), ',');
        if (i.mnemonic == "nop") i = {"sll", {"r0", "r0", "0"}};
        if (i.mnemonic == "jalr" && i.operands.size() == 2) std::swap(i.operands[0], i.operands[1]);
        out.push_back(i);
    }
    return out;
}

// The rows to compare: those whose operands GNU can spell, less those that
// objdump does not know for MIPS I (it lists their word as ".word"; they
// are named on the test's output).
std::vector<const op_row*> rows_objdump_knows(const std::string& objdump) {
    std::vector<const op_row*> rows = testgen::rows_where(testgen::gnu_writes);
    std::vector<uint32_t> probe;
    for (const op_row* r : rows) probe.push_back(testgen::corner_word(*r, 0x80 + 4 * uint32_t(probe.size()), testgen::corner::top));
    temp_dir d;
    d.write("probe.bin", words(probe));
    const program_result p = run_program(objdump, objdump_args("probe.bin"), "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    const std::vector<insn> listed = objdump_listing(p.out);
    EXPECT_EQ(listed.size(), rows.size()) << p.out;
    std::vector<const op_row*> known;
    for (size_t i = 0; i < rows.size() && i < listed.size(); ++i) {
        if (listed[i].mnemonic == ".word")
            std::printf("objdump -m mips:3000 does not know `%s': left out\n", rows[i]->mnemonic);
        else
            known.push_back(rows[i]);
    }
    return known;
}

TEST(ObjdumpDiff, RandomScalarWords) {
    std::string missing;
    const std::string objdump = find_tools({"mips-linux-gnu-objdump"}, missing)[0];
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";
    const std::vector<const op_row*> rows = rows_objdump_knows(objdump);
    ASSERT_FALSE(rows.empty());
    for (const uint32_t seed : test_seeds({1, 2, 3})) {
        SCOPED_TRACE(seed_trace(seed));
        std::mt19937 rng(seed);
        // Every row with its operands at the ends of their ranges, then
        // random words. More than 4096 bytes (with -O), so that every jump
        // target stands as objdump shows it.
        const size_t count = 3000;
        std::vector<uint32_t> image;
        for (const op_row* r : rows)
            for (testgen::corner c : testgen::CORNERS) image.push_back(testgen::corner_word(*r, 0x80 + 4 * uint32_t(image.size()), c));
        while (image.size() < count) image.push_back(random_word(*rows[rng() % rows.size()], rng));
        temp_dir d;
        d.write("random.bin", words(image));
        program_result ours = run_program(DUNVIK_BIN, {"-O", "random.bin"}, "", d.path());
        ASSERT_EQ(ours.status, 0) << ours.err;
        program_result theirs = run_program(objdump, objdump_args("random.bin"), "", d.path());
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        const std::vector<insn> a = dunvik_listing(ours.out), b = objdump_listing(theirs.out);
        ASSERT_EQ(a.size(), count);
        ASSERT_EQ(b.size(), count);
        int mismatches = 0;
        for (size_t n = 0; n < count && mismatches < 20; ++n)
            if (!(a[n] == b[n])) {
                ++mismatches;
                ADD_FAILURE() << std::hex << "word 0x" << image[n] << " at 0x" << 0x80 + 4 * n << ": dunvik " << a[n]
                              << ", objdump " << b[n];
            }
    }
}

}  // namespace
