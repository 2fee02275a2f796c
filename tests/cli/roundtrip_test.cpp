// Round trips: random sources that use every mnemonic, labels and data are
// assembled, disassembled, turned back into assembler syntax and assembled
// again; both images must be identical.
//
// The translation from listing to source, all of it:
//  - the function directives ".globl", ".ent" and ".end" and empty lines are
//    dropped (the assembler reads no ".globl" or ".end");
//  - an unrecognised-word comment "// ? ... (0x...)" becomes a ".word" of
//    that word, written as a signed decimal number;
//  - a scalar load or store 'lw rt, -0x0004(sp)' becomes the assembler's
//    'lw rt, 0xFFFC, sp' (the offset as its 16-bit two's complement);
//  - every other line (labels, instructions, ".byte") stays as it is.
//
// Data is chosen so that it lists as data: words with a primary opcode that
// has no mnemonic (from ".word", ".half" pairs and ".single"), alignment
// padding (zero words, which list as "nop"), and 1 to 3 trailing bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "rsp_word.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

using namespace rsp;

// In MIPS naming zero and r0 are both register 0, and s8 and fp are both register 30, so these 34
// spellings cover 32 registers.
const char* const SCALAR_NAMES[] = {"zero", "r0", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                    "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5", "s6",
                                    "s7",   "t8", "t9", "k0", "k1", "gp", "sp", "s8", "fp", "ra"};
// The index is the register number, so the order matters: instruction() writes COP0_NAMES[r] in
// place of "$r" for some of the r below 16.
const char* const COP0_NAMES[] = {"SP_MEM_ADDR", "SP_DRAM_ADDR", "SP_RD_LEN",   "SP_WR_LEN",  "SP_STATUS",
                                  "SP_DMA_FULL", "SP_DMA_BUSY",  "SP_SEMAPHORE", "DPC_START", "DPC_END",
                                  "DPC_CURRENT", "DPC_STATUS",   "DPC_CLOCK",   "DPC_BUFBUSY", "DPC_PIPEBUSY",
                                  "DPC_TMEM"};

// The operand pattern of a mnemonic. instruction() has a case for each value; a new one without a
// case would come out as the bare mnemonic.
enum class syntax {
    rd_rt_sa, three_regs, jr, jalr, empty, branch1, jump, branch2, imm_signed, imm_unsigned, lui, load_store,
    cop0, c2_move, c2_flag, v_3op, v_saw, v_lane, v_ls
};

struct mnemonic {
    const char* name;
    syntax kind;
    int unit = 1;  // vector loads and stores: bytes per offset unit
};

std::vector<mnemonic> every_mnemonic() {
    std::vector<mnemonic> m;
    for (const char* n : {"sll", "srl", "sra"}) m.push_back({n, syntax::rd_rt_sa});
    for (const char* n : {"sllv", "srlv", "srav", "add", "addu", "sub", "subu", "and", "or", "xor", "nor", "slt",
                          "sltu"})
        m.push_back({n, syntax::three_regs});
    m.push_back({"jr", syntax::jr});
    m.push_back({"jalr", syntax::jalr});
    m.push_back({"nop", syntax::empty});
    m.push_back({"break", syntax::empty});
    for (const char* n : {"bltz", "bgez", "bltzal", "bgezal", "blez", "bgtz"}) m.push_back({n, syntax::branch1});
    for (const char* n : {"j", "jal"}) m.push_back({n, syntax::jump});
    for (const char* n : {"beq", "bne"}) m.push_back({n, syntax::branch2});
    for (const char* n : {"addi", "addiu", "slti", "sltiu"}) m.push_back({n, syntax::imm_signed});
    for (const char* n : {"andi", "ori", "xori"}) m.push_back({n, syntax::imm_unsigned});
    m.push_back({"lui", syntax::lui});
    for (const char* n : {"lb", "lh", "lw", "lbu", "lhu", "sb", "sh", "sw"}) m.push_back({n, syntax::load_store});
    for (const char* n : {"mfc0", "mtc0"}) m.push_back({n, syntax::cop0});
    for (const char* n : {"mfc2", "mtc2"}) m.push_back({n, syntax::c2_move});
    for (const char* n : {"cfc2", "ctc2"}) m.push_back({n, syntax::c2_flag});
    for (const char* n : {"vmulf", "vmulu", "vrndp", "vmulq", "vmudl", "vmudm", "vmudn", "vmudh", "vmacf",
                          "vmacu", "vrndn", "vmacq", "vmadl", "vmadm", "vmadn", "vmadh", "vadd",  "vsub",
                          "vabs",  "vaddc", "vsubc", "vlt",   "veq",   "vne",   "vge",   "vcl",   "vch",
                          "vcr",   "vmrg",  "vand",  "vnand", "vor",   "vnor",  "vxor",  "vnxor"})
        m.push_back({n, syntax::v_3op});
    m.push_back({"vsaw", syntax::v_saw});
    for (const char* n : {"vrcp", "vrcpl", "vrcph", "vmov", "vrsq", "vrsql", "vrsqh"}) m.push_back({n, syntax::v_lane});
    const char* loads[] = {"lbv", "lsv", "llv", "ldv", "lqv", "lrv", "lpv", "luv", "lhv", "lfv", "lwv", "ltv"};
    const char* stores[] = {"sbv", "ssv", "slv", "sdv", "sqv", "srv", "spv", "suv", "shv", "sfv", "swv", "stv"};
    // The sub-opcode indexes both name arrays, so their order must follow it and LS_COUNT must not
    // pass their 12 entries. The shift gives the offset unit: a shift of 3 means offsets in steps
    // of 1 << 3 = 8 bytes.
    for (uint32_t sub = 0; sub < LS_COUNT; ++sub) {
        m.push_back({loads[sub], syntax::v_ls, 1 << LS_SHIFT[sub]});
        m.push_back({stores[sub], syntax::v_ls, 1 << LS_SHIFT[sub]});
    }
    return m;
}

// Primary opcodes without a mnemonic: words with them list as data.
std::vector<uint32_t> data_opcodes() {
    // An opcode that the disassembler can name has to be in this set; otherwise data() may make
    // words with it that list as an instruction and not as data.
    const std::set<uint32_t> known = {OP_SPECIAL, OP_REGIMM, OP_J,    OP_JAL,  OP_BEQ,  OP_BNE,  OP_BLEZ,
                                      OP_BGTZ,    OP_ADDI,   OP_ADDIU, OP_SLTI, OP_SLTIU, OP_ANDI, OP_ORI,
                                      OP_XORI,    OP_LUI,    OP_COP0, OP_COP2, OP_LB,   OP_LH,   OP_LW,
                                      OP_LBU,     OP_LHU,    OP_SB,   OP_SH,   OP_SW,   OP_LWC2, OP_SWC2};
    std::vector<uint32_t> ops;
    for (uint32_t op = 0; op <= F_OP.mask(); ++op)
        if (!known.count(op)) ops.push_back(op);
    return ops;
}

// Turns a seed into assembler source. Every random choice draws from the one generator, so in one
// build the same seed and arguments give the same text, and an added or removed draw changes what
// comes after it.
class source_maker {
public:
    explicit source_maker(unsigned seed) : rng_(seed) {}

    // `lines` instructions (every mnemonic at least once), labels in front
    // of about one in five, data in between, `trailing` bytes at the end.
    std::string make(size_t lines, int trailing, bool jumps = true) {
        std::vector<mnemonic> all = every_mnemonic();
        // Each allowed mnemonic goes in once, then random repeats fill up to `lines`. If `lines`
        // is below the number of mnemonics, the source has more instructions than asked for, not
        // fewer.
        std::vector<mnemonic> order;
        for (const mnemonic& m : all)
            if (jumps || m.kind != syntax::jump) order.push_back(m);
        while (order.size() < lines) order.push_back(order[rng_() % order.size()]);
        std::shuffle(order.begin(), order.end(), rng_);
        // Labels are settled before any text is written, because a branch may name a label further
        // down and instruction() needs the final count. The first instruction is always labelled,
        // so labels_ is at least 1 and pick(labels_) never divides by zero.
        std::vector<bool> labelled(order.size());
        labels_ = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if ((labelled[i] = i == 0 || pick(5) == 0)) ++labels_;

        std::string src;
        int label = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (labelled[i]) src += "L" + std::to_string(label++) + ":\n";
            if (pick(12) == 0) src += data();
            src += (pick(2) ? "\t" : "") + instruction(order[i]) + (pick(8) == 0 ? "  # comment\n" : "\n");
        }
        for (int b = 0; b < trailing; ++b) src += ".byte " + std::to_string(int(pick(256))) + "\n";
        return src;
    }

private:
    // A number from 0 to n - 1; n must not be 0. A test such as pick(12) == 0 holds about once in
    // twelve.
    uint32_t pick(uint32_t n) { return uint32_t(rng_() % n); }

    std::string sreg() {
        if (pick(4) == 0) return "$" + std::to_string(pick(32));
        return SCALAR_NAMES[pick(sizeof SCALAR_NAMES / sizeof SCALAR_NAMES[0])];
    }
    std::string vreg() {
        const std::string n = std::to_string(pick(32));
        switch (pick(3)) {
            case 0: return "v" + n;
            case 1: return "$" + n;
            default: return "ve" + n;
        }
    }
    // Writes v in decimal or hex at random. A negative value in hex gets its sign in front of its
    // magnitude, so -4 becomes "-4" or "-0x4".
    std::string num(int64_t v) {
        char buf[32];
        if (pick(2))
            std::snprintf(buf, sizeof buf, "%lld", (long long)v);
        else
            std::snprintf(buf, sizeof buf, "%s0x%llx", v < 0 ? "-" : "", (long long)(v < 0 ? -v : v));
        return buf;
    }

    std::string data() {
        static const std::vector<uint32_t> ops = data_opcodes();
        const uint32_t w = MKOP(ops[pick(uint32_t(ops.size()))]) | (uint32_t(rng_()) & ~F_OP.bits());
        switch (pick(4)) {
            case 0: return ".word " + std::to_string(int32_t(w)) + "\n";
            case 1: return ".half " + std::to_string(w >> 16) + "\n.half " + std::to_string(w & 0xFFFF) + "\n";
            // -1.5 is 0xBFC00000 and -2.75 is 0xC0300000, so their top six bits are 0x2F and 0x30,
            // which have no mnemonic here. Another value might not do: 1.0 is 0x3F800000, whose
            // top six bits are those of lui.
            case 2: return pick(2) ? ".single -1.5\n" : ".single -2.75\n";
            default: return ".align 8\n";
        }
    }

    // Writes one instruction, without indentation or line end, in the operand syntax of m.kind.
    // make() must have set labels_ first, since branches and jumps pick their target from it.
    std::string instruction(const mnemonic& m) {
        std::string s = m.name;
        auto lbl = [&] { return "L" + std::to_string(pick(uint32_t(labels_))); };
        switch (m.kind) {
            case syntax::rd_rt_sa: return s + " " + sreg() + ", " + sreg() + ", " + num(pick(32));
            case syntax::three_regs: return s + " " + sreg() + ", " + sreg() + ", " + sreg();
            case syntax::jr: return s + " " + sreg();
            case syntax::jalr: return pick(2) ? s + " " + sreg() : s + " " + sreg() + ", " + sreg();
            case syntax::empty: return pick(3) ? s : s + " 5";
            case syntax::branch1: return s + " " + sreg() + ", " + lbl();
            case syntax::jump: return s + " " + lbl();
            case syntax::branch2: return s + " " + sreg() + ", " + sreg() + ", " + lbl();
            // pick(65536) - 32768 spans -32768 to 32767, the whole signed 16-bit range.
            case syntax::imm_signed: return s + " " + sreg() + ", " + sreg() + ", " + num(int64_t(pick(65536)) - 32768);
            case syntax::imm_unsigned: return s + " " + sreg() + ", " + sreg() + ", " + num(pick(65536));
            case syntax::lui: return s + " " + sreg() + ", " + num(pick(65536));
            // The offset is written as the raw 16-bit field, 0 to 65535: 65532 is 0xFFFC and comes
            // back in the listing as -0x0004.
            case syntax::load_store: return s + " " + sreg() + ", " + num(pick(65536)) + ", " + sreg();
            case syntax::cop0: {
                const uint32_t r = pick(32);
                return s + " " + sreg() + ", " + (r < 16 && pick(2) ? COP0_NAMES[r] : "$" + std::to_string(r));
            }
            case syntax::c2_move: return s + " " + sreg() + ", " + vreg() + "[" + std::to_string(pick(32)) + "]";
            case syntax::c2_flag: return s + " " + sreg() + ", FLAG" + std::to_string(pick(32));
            case syntax::v_3op:
                return s + " " + vreg() + ", " + vreg() + ", " + vreg() + "[" + std::to_string(pick(16)) + "]";
            case syntax::v_saw: {
                const char* acc[] = {"ACCUM_H", "ACCUM_M", "ACCUM_L"};
                return s + " " + vreg() + ", " + (pick(2) ? std::string(acc[pick(3)]) : std::to_string(pick(16)));
            }
            case syntax::v_lane:
                return s + " " + vreg() + "[" + std::to_string(pick(8)) + "], " + vreg() + "[" +
                       std::to_string(pick(8)) + "]";
            // The offset is a multiple of the unit, from -63 to 63 units: with a unit of 8 it runs
            // from -504 to 504 bytes.
            case syntax::v_ls:
                return s + " " + vreg() + "[" + std::to_string(pick(16)) + "], " +
                       num((int64_t(pick(127)) - 63) * m.unit) + "(" + sreg() + ")";
        }
        return s;
    }

    std::mt19937 rng_;
    int labels_ = 0;
};

// The same eight names as the load_store row of every_mnemonic(); a name missing here would reach
// the assembler in the listing's offset(base) form. Vector loads and stores stay out because they
// pass through unchanged.
const std::set<std::string> SCALAR_LOAD_STORE = {"lb", "lh", "lw", "lbu", "lhu", "sb", "sh", "sw"};

std::string listing_to_source(const std::string& listing) {
    std::string out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.rfind("\t.globl ", 0) == 0 || line.rfind("\t.ent ", 0) == 0 ||
            line.rfind("\t.end ", 0) == 0)
            continue;
        if (line.rfind("\t// ?", 0) == 0) {
            // The word is the last group of the comment, as in "// ? (COP0) (0x40480000)", so the
            // search runs from the end. stoul takes the 0x prefix and stops at the closing
            // parenthesis.
            const size_t open = line.rfind("(0x");
            const uint32_t w = uint32_t(std::stoul(line.substr(open + 1), nullptr, 16));
            out += ".word " + std::to_string(int32_t(w)) + "\n";
            continue;
        }
        const size_t space = line.find(' ');
        if (line[0] == '\t' && space != std::string::npos && SCALAR_LOAD_STORE.count(line.substr(1, space - 1))) {
            // "\tlw     ra, -0x0004(sp)"
            const size_t comma = line.find(", "), paren = line.find('(');
            // stol reads the sign and the 0x prefix, so "-0x0004" gives -4; the mask below then
            // keeps the low 16 bits, 0xFFFC.
            const long offset = std::stol(line.substr(comma + 2, paren - comma - 2), nullptr, 16);
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%04lX", (unsigned long)(offset & 0xFFFF));
            // The last substr takes what is between the parentheses: size - paren - 2 leaves out
            // the opening one and also the closing one, which must end the line.
            out += line.substr(0, comma + 2) + buf + ", " + line.substr(paren + 1, line.size() - paren - 2) + "\n";
            continue;
        }
        out += line + "\n";
    }
    return out;
}

// Results of one trip. err is empty if all three program runs succeeded; after a failure the
// fields of the later steps stay empty.
struct trip {
    std::string image, listing, image2, err;
};

// Assembles, lists, translates and assembles again inside d. The same kovel_opts serve both
// assemblies so that both images start at the same address; dunvik has to be given that address
// too, because jumps hold absolute targets.
trip round_trip(const temp_dir& d, const std::string& source, const std::vector<std::string>& kovel_opts,
                const std::vector<std::string>& dunvik_opts) {
    trip t;
    d.write("a.s", source);
    std::vector<std::string> args = kovel_opts;
    args.insert(args.end(), {"-o", "a.bin", "a.s"});
    program_result p = run_program(KOVEL_BIN, args, "", d.path());
    if (p.status != 0) {
        t.err = "assembling the source: " + p.err;
        return t;
    }
    t.image = d.read("a.bin");
    args = dunvik_opts;
    args.push_back("a.bin");
    p = run_program(DUNVIK_BIN, args, "", d.path());
    if (p.status != 0 || !p.err.empty()) {
        t.err = "disassembling: " + p.err;
        return t;
    }
    t.listing = p.out;
    d.write("b.s", listing_to_source(p.out));
    args = kovel_opts;
    args.insert(args.end(), {"-o", "b.bin", "b.s"});
    p = run_program(KOVEL_BIN, args, "", d.path());
    if (p.status != 0) {
        t.err = "assembling the listing: " + p.err;
        return t;
    }
    t.image2 = d.read("b.bin");
    return t;
}

TEST(RoundTrip, TranslationOfAListing) {
    // Checks the translation without running either program: dropped directives, a negative and a
    // positive scalar offset, a vector load that keeps its form, and unknown words with and
    // without a group name before the number.
    EXPECT_EQ(listing_to_source("\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
                                "\tlw     ra, -0x0004(sp)\n\tsb     t0, 0x0010(r0)\n"
                                "\tlqv    ve1[0], -0x0010(v0)\n\t// ? (0xfc000001)\n\t// ? (COP0) (0x40480000)\n"
                                "\t.byte 0xAB\n\n\t.end func_0x00000080\n"),
              "func_0x00000080:\n\tlw     ra, 0xFFFC, sp\n\tsb     t0, 0x0010, r0\n"
              "\tlqv    ve1[0], -0x0010(v0)\n.word -67108863\n.word 1078460416\n\t.byte 0xAB\n");
}

TEST(RoundTrip, RandomSourcesGiveTheSameImage) {
    struct run {
        unsigned seed;
        size_t lines;
        int trailing;
        std::vector<std::string> kovel_opts, dunvik_opts;
        bool jumps = true;
    };
    // Where a run gives an address to -e, it gives the same one to -p; the runs without them rely
    // on the two programs' defaults being equal.
    const run runs[] = {
        {1, 300, 0, {}, {}},
        {2, 300, 1, {}, {}},
        {3, 300, 2, {"-e", "0"}, {"-p", "0"}},
        {4, 300, 3, {"-e", "0x1000"}, {"-p", "0x1000"}},
        // The assembler refuses jump targets at or above 0x4000000, so this
        // one has branches only.
        {5, 300, 0, {"-e", "0x04001000"}, {"-p", "0x04001000"}, false},
        {6, 2500, 1, {}, {"-O"}},  // over 4096 bytes
    };
    for (const run& r : runs) {
        const uint32_t seed = test_seed(r.seed);
        SCOPED_TRACE(seed_trace(seed));
        temp_dir d;
        const std::string source = source_maker(seed).make(r.lines, r.trailing, r.jumps);
        trip t = round_trip(d, source, r.kovel_opts, r.dunvik_opts);
        ASSERT_EQ(t.err, "") << "source:\n" << source << "\nlisting:\n" << t.listing;
        // Each instruction is one word and data only adds to that, so lines * 4 is a lower bound.
        // Data between the instructions comes in whole words, which leaves just the trailing bytes
        // as the remainder.
        EXPECT_GE(t.image.size(), r.lines * 4);
        EXPECT_EQ(t.image.size() % 4, size_t(r.trailing));
        EXPECT_NE(t.listing.find("\t// ? "), std::string::npos);  // data listed as data
        if (t.image != t.image2) {
            size_t at = 0;
            while (at < t.image.size() && at < t.image2.size() && t.image[at] == t.image2[at]) ++at;
            // Shows the word that differs and the next one: for at = 6 the slice starts at 6 - 2 =
            // 4. As `at` is at most either size, substr does not throw when one image is shorter.
            ADD_FAILURE() << "images differ from byte " << at << " (sizes " << t.image.size() << ", "
                          << t.image2.size() << ")\n"
                          << hex_bytes(t.image.substr(at - at % 4, 8)) << " vs "
                          << hex_bytes(t.image2.substr(at - at % 4, 8));
        }
    }
}

}  // namespace
