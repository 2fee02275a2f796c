// The scalar instructions against a real peer: a seeded generator writes a
// few thousand random scalar instructions (every scalar mnemonic, branches and
// jumps to labels above and below, %hi/%lo of labels and of symbols at any
// address) both in this assembler's syntax and in GNU as syntax; both are
// assembled from 0x80 and the words must be identical.
//
// The two syntaxes differ in: loads and stores ('lw rt, offset, base' with an
// unsigned 16-bit offset here, 'lw rt, offset(base)' with a signed one in
// GNU), jalr ('jalr rs, rd' here, 'jalr rd, rs' in GNU), COP0 registers (by
// name or number here, by number in GNU), and symbols at fixed addresses (a
// symbol file here, .set in GNU).
//
// The seed is fixed; KOVEL_TEST_SEED=N runs another one, and a failure
// names the seed it ran with.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_seed.h"

namespace {

const std::string kovel = KOVEL_BIN;

constexpr int INSTRUCTIONS = 4000;
constexpr int LABELS = 200;
constexpr int FIXED_SYMBOLS = 12;

// Register names of the scalar unit, by number; 0 and 30 have two.
const char* const REG_NAMES[32][2] = {
    {"zero", "r0"}, {"at", nullptr}, {"v0", nullptr}, {"v1", nullptr}, {"a0", nullptr}, {"a1", nullptr},
    {"a2", nullptr}, {"a3", nullptr}, {"t0", nullptr}, {"t1", nullptr}, {"t2", nullptr}, {"t3", nullptr},
    {"t4", nullptr}, {"t5", nullptr}, {"t6", nullptr}, {"t7", nullptr}, {"s0", nullptr}, {"s1", nullptr},
    {"s2", nullptr}, {"s3", nullptr}, {"s4", nullptr}, {"s5", nullptr}, {"s6", nullptr}, {"s7", nullptr},
    {"t8", nullptr}, {"t9", nullptr}, {"k0", nullptr}, {"k1", nullptr}, {"gp", nullptr}, {"sp", nullptr},
    {"s8", "fp"}, {"ra", nullptr},
};
const char* const COP0_NAMES[16] = {
    "SP_MEM_ADDR", "SP_DRAM_ADDR", "SP_RD_LEN", "SP_WR_LEN",    "SP_STATUS", "SP_DMA_FULL", "SP_DMA_BUSY",  "SP_SEMAPHORE",
    "DPC_START",   "DPC_END",      "DPC_CURRENT", "DPC_STATUS", "DPC_CLOCK", "DPC_BUFBUSY", "DPC_PIPEBUSY", "DPC_TMEM",
};

struct line_pair {
    std::string kovel, gnu;
};

class generator {
public:
    explicit generator(uint32_t seed) : rng_(seed) {
        for (int i = 0; i < FIXED_SYMBOLS; ++i) fixed_.push_back(uint32_t(rng_()));
    }

    // Both sources, the symbol file for this assembler, and the instruction
    // lines in order (for the failure report).
    void write(std::string& kovel_src, std::string& gnu_src, std::string& symbols, std::vector<line_pair>& lines) {
        gnu_src = ".set noreorder\n.set noat\n.set nomacro\n";
        for (int i = 0; i < FIXED_SYMBOLS; ++i) {
            char b[64];
            std::snprintf(b, sizeof b, "H%d = 0x%08x;\n", i, unsigned(fixed_[size_t(i)]));
            symbols += b;
            std::snprintf(b, sizeof b, ".set H%d, 0x%08x\n", i, unsigned(fixed_[size_t(i)]));
            gnu_src += b;
        }
        gnu_src += ".text\n.globl __start\n__start:\n";

        // Label i stands in front of instruction label_at[i] (or at the end).
        std::vector<int> label_at;
        for (int i = 0; i < LABELS; ++i) label_at.push_back(pick(0, INSTRUCTIONS));
        std::sort(label_at.begin(), label_at.end());
        size_t next_label = 0;
        for (int n = 0; n <= INSTRUCTIONS; ++n) {
            for (; next_label < label_at.size() && label_at[next_label] == n; ++next_label) {
                std::string def = "L" + std::to_string(next_label) + ":\n";
                kovel_src += def;
                gnu_src += def;
            }
            if (n == INSTRUCTIONS) break;
            line_pair l = instruction();
            kovel_src += "\t" + l.kovel + (pick(0, 9) == 0 ? "\t# note\n" : "\n");
            gnu_src += "\t" + l.gnu + "\n";
            lines.push_back(l);
        }
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    std::string comma() {
        static const char* const forms[] = {", ", ",", " , ", " ,", ",\t"};
        return forms[pick(0, 4)];
    }

    struct reg {
        std::string k, g;
    };
    reg scalar(int r) {
        std::string k;
        switch (pick(0, 2)) {
            case 0: k = "$" + std::to_string(r); break;
            case 1: k = REG_NAMES[r][REG_NAMES[r][1] && chance(50) ? 1 : 0]; break;
            default: k = std::string("$") + REG_NAMES[r][0]; break;
        }
        return {k, "$" + std::to_string(r)};
    }
    reg scalar() { return scalar(pick(0, 31)); }
    reg cop0() {
        int r = pick(0, 31);
        std::string k = "$" + std::to_string(r);
        if (r < 16 && chance(70)) k = (chance(50) ? "$" : "") + std::string(COP0_NAMES[r]);
        return {k, "$" + std::to_string(r)};
    }

    // A number in any base this assembler reads; GNU gets it in decimal.
    std::string number(int64_t v) {
        std::string sign = v < 0 ? "-" : (chance(5) ? "+" : "");
        uint64_t m = uint64_t(v < 0 ? -v : v);
        char b[32];
        switch (pick(0, 3)) {
            case 0: std::snprintf(b, sizeof b, "0x%llx", (unsigned long long)m); break;
            case 1: std::snprintf(b, sizeof b, "0X%llX", (unsigned long long)m); break;
            case 2: std::snprintf(b, sizeof b, "0%llo", (unsigned long long)m); break;
            default: std::snprintf(b, sizeof b, "%llu", (unsigned long long)m); break;
        }
        return sign + b;
    }

    std::string label() { return "L" + std::to_string(pick(0, LABELS - 1)); }
    std::string fixed() { return "H" + std::to_string(pick(0, FIXED_SYMBOLS - 1)); }
    std::string label_or_fixed() { return chance(50) ? label() : fixed(); }

    // An immediate for a 16-bit field: a number in range or %lo of a symbol.
    reg immediate(bool is_signed) {
        if (chance(20)) {
            std::string s = "%lo(" + label_or_fixed() + ")";
            return {s, s};
        }
        int64_t v = is_signed ? pick(-32768, 32767) : pick(0, 65535);
        return {number(v), std::to_string(v)};
    }

    line_pair instruction() {
        static const char* const shifts[] = {"sll", "srl", "sra"};
        static const char* const shiftv[] = {"sllv", "srlv", "srav"};
        static const char* const alu[] = {"add", "addu", "sub", "subu", "and", "or", "xor", "nor", "slt", "sltu"};
        static const char* const regimm[] = {"bltz", "bgez", "bltzal", "bgezal"};
        static const char* const branch2[] = {"beq", "bne"};
        static const char* const branch1[] = {"blez", "bgtz"};
        static const char* const imm_s[] = {"addi", "addiu", "slti", "sltiu"};
        static const char* const imm_u[] = {"andi", "ori", "xori"};
        static const char* const mem[] = {"lb", "lh", "lw", "lbu", "lhu", "sb", "sh", "sw"};
        static const char* const cop0m[] = {"mfc0", "mtc0"};
        auto one = [&](const auto& list) { return std::string(list[pick(0, int(std::size(list)) - 1)]); };
        const std::string c = comma();

        // Forms weighted roughly by their number of mnemonics.
        switch (pick(0, 14)) {
            case 0: {
                std::string m = one(shifts);
                reg rd = scalar(), rt = scalar();
                int sa = pick(0, 31);
                return {m + " " + rd.k + c + rt.k + c + number(sa), m + " " + rd.g + ", " + rt.g + ", " + std::to_string(sa)};
            }
            case 1: {
                std::string m = one(shiftv);
                reg rd = scalar(), rt = scalar(), rs = scalar();
                return {m + " " + rd.k + c + rt.k + c + rs.k, m + " " + rd.g + ", " + rt.g + ", " + rs.g};
            }
            case 2: {
                if (chance(50)) {
                    reg rs = scalar();
                    return {"jr " + rs.k, "jr " + rs.g};
                }
                // GNU wants rd and rs apart, and rd written when rs is ra.
                int s = pick(0, 31), d = pick(0, 30);
                if (d >= s) ++d;
                reg rs = scalar(s), rd = scalar(d);
                if (d == 31 && s != 31 && chance(50)) return {"jalr " + rs.k, "jalr " + rs.g};
                return {"jalr " + rs.k + c + rd.k, "jalr " + rd.g + ", " + rs.g};
            }
            case 3: return chance(50) ? line_pair{"nop", "nop"} : line_pair{"break", "break"};
            case 4:
            case 5: {
                std::string m = one(alu);
                reg rd = scalar(), rs = scalar(), rt = scalar();
                return {m + " " + rd.k + c + rs.k + c + rt.k, m + " " + rd.g + ", " + rs.g + ", " + rt.g};
            }
            case 6: {
                std::string m = one(regimm), l = label();
                // GNU refuses ra as the register tested by the linking ones.
                reg rs = scalar(pick(0, m.size() > 4 ? 30 : 31));
                return {m + " " + rs.k + c + l, m + " " + rs.g + ", " + l};
            }
            case 7: {
                std::string m = chance(50) ? "j" : "jal";
                if (chance(80)) {
                    std::string l = label();
                    return {m + " " + l, m + " " + l};
                }
                int64_t t = int64_t(pick(0, 0xFFFFFF)) * 4;
                return {m + " " + number(t), m + " " + std::to_string(t)};
            }
            case 8: {
                std::string m = one(branch2), l = label();
                reg rs = scalar(), rt = scalar();
                return {m + " " + rs.k + c + rt.k + c + l, m + " " + rs.g + ", " + rt.g + ", " + l};
            }
            case 9: {
                std::string m = one(branch1), l = label();
                reg rs = scalar();
                return {m + " " + rs.k + c + l, m + " " + rs.g + ", " + l};
            }
            case 10:
            case 11: {
                bool is_signed = chance(55);
                std::string m = is_signed ? one(imm_s) : one(imm_u);
                reg rt = scalar(), rs = scalar(), imm = immediate(is_signed);
                return {m + " " + rt.k + c + rs.k + c + imm.k, m + " " + rt.g + ", " + rs.g + ", " + imm.g};
            }
            case 12: {
                reg rt = scalar();
                if (chance(40)) {
                    std::string s = "%hi(" + label_or_fixed() + ")";
                    return {"lui " + rt.k + c + s, "lui " + rt.g + ", " + s};
                }
                int v = pick(0, 65535);
                return {"lui " + rt.k + c + number(v), "lui " + rt.g + ", " + std::to_string(v)};
            }
            case 13: {
                std::string m = one(mem);
                reg rt = scalar(), base = scalar();
                if (chance(20)) {
                    std::string s = "%lo(" + label_or_fixed() + ")";
                    return {m + " " + rt.k + c + s + c + base.k, m + " " + rt.g + ", " + s + "(" + base.g + ")"};
                }
                int off = pick(0, 65535);
                int soff = off >= 0x8000 ? off - 0x10000 : off;
                return {m + " " + rt.k + c + number(off) + c + base.k,
                        m + " " + rt.g + ", " + std::to_string(soff) + "(" + base.g + ")"};
            }
            default: {
                std::string m = one(cop0m);
                reg rt = scalar(), rd = cop0();
                return {m + " " + rt.k + c + rd.k, m + " " + rt.g + ", " + rd.g};
            }
        }
    }

    std::mt19937 rng_;
    std::vector<uint32_t> fixed_;
};

uint32_t word_at(const std::string& bytes, size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

TEST(GnuAsDiff, RandomScalarInstructionsEncodeAlike) {
    std::string missing;
    const std::vector<std::string> tools =
        find_tools({"mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy"}, missing);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (Debian package binutils-mips-linux-gnu)";
    const std::string &gnu_as = tools[0], &gnu_ld = tools[1], &gnu_objcopy = tools[2];

    const uint32_t seed = test_seed(1);
    SCOPED_TRACE(seed_trace(seed));

    std::string kovel_src, gnu_src, symbols;
    std::vector<line_pair> lines;
    generator(seed).write(kovel_src, gnu_src, symbols, lines);

    temp_dir d;
    d.write("k.s", kovel_src);
    d.write("syms.txt", symbols);
    d.write("g.s", gnu_src);

    program_result k = run_program(kovel, {"-X", "syms.txt", "-o", "k.bin", "k.s"}, "", d.path());
    ASSERT_EQ(k.status, 0) << k.err;
    program_result g = run_program(gnu_as, {"-EB", "-mips2", "-non_shared", "-o", "g.o", "g.s"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;
    g = run_program(gnu_ld, {"-EB", "-Ttext=0x80", "-o", "g.elf", "g.o"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;
    g = run_program(gnu_objcopy, {"-O", "binary", "-j", ".text", "g.elf", "g.bin"}, "", d.path());
    ASSERT_EQ(g.status, 0) << g.err;

    const std::string mine = d.read("k.bin"), theirs = d.read("g.bin");
    ASSERT_EQ(mine.size(), 4 * lines.size());
    // The GNU section may carry alignment padding behind the last instruction.
    ASSERT_GE(theirs.size(), mine.size());
    int reported = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        uint32_t a = word_at(mine, i), b = word_at(theirs, i);
        if (a == b) continue;
        ADD_FAILURE() << std::hex << "at 0x" << 0x80 + 4 * i << ": `" << lines[i].kovel << "' gives 0x" << a
                      << ", GNU `" << lines[i].gnu << "' gives 0x" << b;
        if (++reported == 10) break;
    }
}

}  // namespace
