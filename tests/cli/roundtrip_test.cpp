// Round trips: random sources that use every mnemonic of the instruction
// table (each row's operands written from its operand kinds), labels and
// data are assembled, listed with `dunvik -r` and the listing assembled
// again; both images must be identical.
//
// Data is chosen so that it lists as data: words with a primary opcode that
// no row of the table selects (from ".word", ".half" pairs and ".single"),
// alignment padding (zero words, which list as "nop"), and 1 to 3 trailing
// bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "instruction_text.h"
#include "rsp_ops.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

using namespace rsp;

// Primary opcodes that no row selects: words with them list as data.
std::vector<uint32_t> data_opcodes() {
    std::set<uint32_t> known;
    for (const op_row& r : op_rows())
        if (!testgen::lists_whole_word(r) && (r.mask & F_OP.bits()) == F_OP.bits()) known.insert(F_OP.get(r.match));
    std::vector<uint32_t> ops;
    for (uint32_t op = 0; op <= F_OP.mask(); ++op)
        if (!known.count(op)) ops.push_back(op);
    return ops;
}

class source_maker {
public:
    explicit source_maker(unsigned seed) : rng_(seed), choose_(testgen::engine_chooser(rng_)) {}

    // `lines` instructions (every row the assembler knows at least once),
    // labels in front of about one in five, data in between, `trailing`
    // bytes at the end.
    std::string make(size_t lines, int trailing) {
        std::vector<const op_row*> order = testgen::rows_where([](const op_row& r) { return r.assembles(); });
        while (order.size() < lines) order.push_back(order[pick(uint32_t(order.size()))]);
        std::shuffle(order.begin(), order.end(), rng_);
        std::vector<bool> labelled(order.size());
        labels_ = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if ((labelled[i] = i == 0 || pick(5) == 0)) ++labels_;

        testgen::line_names names;
        names.target = [this](part_syntax) { return std::string("L").append(std::to_string(pick(uint32_t(labels_)))); };
        testgen::line_maker maker(choose_, {}, names);
        std::string src;
        int label = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (labelled[i]) src += "L" + std::to_string(label++) + ":\n";
            if (pick(12) == 0) src += data();
            std::string text = maker.make(*order[i], 0).text;
            // Whatever follows the mnemonic of a row without operands is ignored.
            if (order[i]->ops.count == 0 && pick(3) == 0) text += " 5";
            src += (pick(2) ? "\t" : "") + text + (pick(8) == 0 ? "  # comment\n" : "\n");
        }
        for (int b = 0; b < trailing; ++b) src += ".byte " + std::to_string(int(pick(256))) + "\n";
        return src;
    }

private:
    uint32_t pick(uint32_t n) { return uint32_t(rng_() % n); }

    std::string data() {
        static const std::vector<uint32_t> ops = data_opcodes();
        const uint32_t w = F_OP.pack(ops[pick(uint32_t(ops.size()))]) | (uint32_t(rng_()) & ~F_OP.bits());
        switch (pick(4)) {
            case 0: return ".word " + std::to_string(int32_t(w)) + "\n";
            case 1: return ".half " + std::to_string(w >> 16) + "\n.half " + std::to_string(w & 0xFFFF) + "\n";
            case 2: return pick(2) ? ".single -1.5\n" : ".single -2.75\n";
            default: return ".align 8\n";
        }
    }

    std::mt19937 rng_;
    testgen::chooser choose_;
    int labels_ = 0;
};

struct trip {
    std::string image, listing, image2, err;
};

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
    args.insert(args.end(), {"-r", "a.bin"});
    p = run_program(DUNVIK_BIN, args, "", d.path());
    if (p.status != 0 || !p.err.empty()) {
        t.err = "disassembling: " + p.err;
        return t;
    }
    t.listing = p.out;
    d.write("b.s", p.out);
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

TEST(RoundTrip, RandomSourcesGiveTheSameImage) {
    struct run {
        unsigned seed;
        size_t lines;
        int trailing;
        std::vector<std::string> kovel_opts, dunvik_opts;
    };
    const run runs[] = {
        {1, 300, 0, {}, {}},
        {2, 300, 1, {}, {}},
        {3, 300, 2, {"-e", "0"}, {"-p", "0"}},
        {4, 300, 3, {"-e", "0x1000"}, {"-p", "0x1000"}},
        // Code at the RSP's own addresses: its jumps reach every label of
        // their 256 MiB region, and the word keeps bits 27-2 of the target.
        {5, 300, 0, {"-e", "0x04001000"}, {"-p", "0x04001000"}},
        {6, 2500, 1, {}, {"-O"}},  // over 4096 bytes
    };
    for (const run& r : runs) {
        const uint32_t seed = test_seed(r.seed);
        SCOPED_TRACE(seed_trace(seed));
        temp_dir d;
        const std::string source = source_maker(seed).make(r.lines, r.trailing);
        trip t = round_trip(d, source, r.kovel_opts, r.dunvik_opts);
        ASSERT_EQ(t.err, "") << "source:\n" << source << "\nlisting:\n" << t.listing;
        EXPECT_GE(t.image.size(), r.lines * 4);
        EXPECT_EQ(t.image.size() % 4, size_t(r.trailing));
        EXPECT_NE(t.listing.find("\t# // ? "), std::string::npos);  // data listed as data
        if (t.image != t.image2) {
            size_t at = 0;
            while (at < t.image.size() && at < t.image2.size() && t.image[at] == t.image2[at]) ++at;
            ADD_FAILURE() << "images differ from byte " << at << " (sizes " << t.image.size() << ", "
                          << t.image2.size() << ")\n"
                          << hex_bytes(t.image.substr(at - at % 4, 8)) << " vs "
                          << hex_bytes(t.image2.substr(at - at % 4, 8));
        }
    }
}

}  // namespace
