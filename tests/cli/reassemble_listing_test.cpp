// dunvik -r as a user runs it: for random images, slices and start
// addresses, and for the assembled fixture sources, kovel -e PC of the
// listing gives back exactly the listed bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "image_words.h"
#include "read_file.h"
#include "rsp_word.h"
#include "run_program.h"
#include "test_seed.h"

namespace {

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// Random words, a tenth of them branches and jumps into the image, so that
// labels and label operands appear.
std::string random_image(std::mt19937& rng, size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; i += 4) {
        uint32_t w = uint32_t(rng());
        switch (rng() % 10) {
            case 0: w = (w & 0x03FF0000u) | rsp::MKOP(rsp::OP_BNE) | (rng() % 32); break;
            case 1: w = rsp::MKOP(rsp::OP_JAL) | (0x20 + uint32_t(rng() % 64)); break;
            default: break;
        }
        bytes += words({w});
    }
    bytes.resize(size);
    return bytes;
}

struct listed {
    std::string listing, rebuilt, err;
};

// Lists `image` (already in d as in.bin) with -r and `opts`, and assembles the
// listing at `pc`.
listed list_and_rebuild(const temp_dir& d, std::vector<std::string> opts, uint32_t pc) {
    listed r;
    opts.insert(opts.begin(), "-r");
    opts.insert(opts.end(), {"-p", hex32(pc), "in.bin"});
    program_result p = run_program(DUNVIK_BIN, opts, "", d.path());
    if (p.status != 0) {
        r.err = "dunvik: " + p.err;
        return r;
    }
    r.listing = p.out;
    d.write("listing.s", p.out);
    p = run_program(KOVEL_BIN, {"-e", hex32(pc), "-o", "out.bin", "listing.s"}, "", d.path());
    if (p.status != 0 || !p.err.empty()) {
        r.err = "kovel: " + p.err;
        return r;
    }
    r.rebuilt = d.read("out.bin");
    return r;
}

TEST(ReassembleListing, RandomImagesSlicesAndStartAddresses) {
    const uint32_t seed = test_seed(9);
    SCOPED_TRACE(seed_trace(seed));
    std::mt19937 rng(seed);
    struct run {
        size_t size;
        uint32_t pc;
        std::vector<std::string> opts;
        size_t from, count;  // the listed slice of the image
    };
    const run runs[] = {
        {400, 0x80, {}, 0, 400},
        {401, 0, {}, 0, 401},
        {4099, 0x04001000, {}, 0, 4096},  // without -O only the first 4096 bytes
        {4099, 0x04001000, {"-O"}, 0, 4099},
        {6002, 0xA4001000, {"-O"}, 0, 6002},
        {403, 0xFFFFF000, {}, 0, 403},  // addresses wrap past 2^32
        {800, 0x80, {"-s", "64", "-b", "256"}, 64, 256},
        {800, 0x04001000, {"-s", "66", "-b", "203"}, 66, 203},
        {64, 0x81, {}, 0, 64},  // no word address: every byte as data
    };
    for (const run& r : runs) {
        SCOPED_TRACE(std::to_string(r.size) + " bytes at " + hex32(r.pc));
        temp_dir d;
        const std::string image = random_image(rng, r.size);
        d.write("in.bin", image);
        listed l = list_and_rebuild(d, r.opts, r.pc);
        ASSERT_EQ(l.err, "");
        EXPECT_EQ(l.rebuilt == image.substr(r.from, r.count), true) << l.listing.substr(0, 2000);
        EXPECT_EQ(l.listing.find(".globl"), std::string::npos);
        EXPECT_EQ(l.listing.rfind("# Listed from " + hex32(r.pc) + "; kovel -e " + hex32(r.pc), 0), 0u);
    }
}

// The assembled fixtures list back as instructions (with label operands),
// not as data, and rebuild the same image.
TEST(ReassembleListing, FixtureImagesRebuild) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TESTS_DIR) + "/asm")) {
        if (entry.path().extension() != ".s") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        for (uint32_t pc : {0x80u, 0x04001000u}) {
            temp_dir d;
            d.write("src.s", read_file(entry.path().string()));
            program_result p = run_program(KOVEL_BIN, {"-e", hex32(pc), "-o", "in.bin", "src.s"}, "", d.path());
            ASSERT_EQ(p.status, 0) << p.err;
            const std::string image = d.read("in.bin");
            listed l = list_and_rebuild(d, {"-O"}, pc);
            ASSERT_EQ(l.err, "");
            EXPECT_EQ(hex_bytes(l.rebuilt), hex_bytes(image));
            EXPECT_EQ(l.listing.find(".word"), std::string::npos) << l.listing;
        }
    }
    EXPECT_GT(files, 0);
}

TEST(ReassembleListing, LinesOfTheListing) {
    temp_dir d;
    // jal to the third word, a load, a branch back, an unknown word, a lane
    // selector the assembler never writes, then two trailing bytes.
    const std::string image = words({0x0D000402, 0x8FBFFFFC, 0x1500FFFD, 0xFC000000, 0x4A0208F0}) + "\xAB\xCD";
    d.write("in.bin", image);
    listed l = list_and_rebuild(d, {}, 0x04001000);
    ASSERT_EQ(l.err, "");
    EXPECT_EQ(l.listing,
              "# Listed from 0x04001000; kovel -e 0x04001000 -o IMAGE THIS_FILE rebuilds the 22 bytes.\n"
              "func_0x04001000:\n"
              "\tjal    func_0x04001008\n"
              "\tlw     ra, 0xFFFC, sp\n"
              "\n"
              "func_0x04001008:\n"
              "\tbne    t0, r0, func_0x04001000\n"
              "\t.word -0x04000000\t# // ? (0xfc000000)\n"
              "\t.word 0x4A0208F0\t# vrcp   ve3[1], ve2[6]\n"
              "\t.byte 0xAB\n"
              "\t.byte 0xCD\n");
    EXPECT_EQ(hex_bytes(l.rebuilt), hex_bytes(image));
}

}  // namespace
