// Every word's line in a listing that reassembles, assembled by the
// assembler's library at the same address, must give back that word.
//
//   reassemble_check --all            all 2^32 words (spread over the cores)
//   reassemble_check --sample         every 4099th word, plus every opcode,
//                                     function and sub-operation value with
//                                     random other fields (fixed seed)
//   options: --threads N, --pc ADDR (repeatable; default 0x80 and 0x04001000)
//
// Exits 0 when every word came back, 1 otherwise (the first mismatches are
// printed).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dunvik.h"
#include "instruction_text.h"
#include "kovel.h"

namespace {

std::atomic<uint64_t> checked{0}, as_words{0}, failures{0};
std::mutex report_lock;

// The line the listing writes for `word` at `pc` (labels are left out:
// every target is a number), assembled alone at `pc`.
bool comes_back(uint32_t pc, uint32_t word, std::string& source, std::vector<uint8_t>& image, std::string& msgs) {
    dunvik::line_buffer line;
    source.clear();
    if (pc % 4 == 0 && dunvik::dunvik_source(line, pc, word, nullptr)) {
        source.append(line.text, line.len);
    } else {
        line.clear();
        line.put(".word ").put_int32(word);
        source.append(line.text, line.len);
        as_words.fetch_add(1, std::memory_order_relaxed);
    }
    source.push_back('\n');
    msgs.clear();
    const int64_t n = kovel::kovel_file(pc, source, "word.s", image, nullptr, nullptr, msgs);
    return n == 4 && rsp::U32(image.data()) == word && msgs.empty();
}

void check(uint32_t pc, uint32_t word, std::string& source, std::vector<uint8_t>& image, std::string& msgs) {
    checked.fetch_add(1, std::memory_order_relaxed);
    if (comes_back(pc, word, source, image, msgs)) return;
    if (failures.fetch_add(1) < 20) {
        std::lock_guard<std::mutex> g(report_lock);
        std::fprintf(stderr, "pc 0x%08X word 0x%08X: `%.*s' gives %s%s\n", pc, word, int(source.size() - 1),
                     source.data(), image.size() == 4 ? "another word" : "no word", msgs.empty() ? "" : ":");
        if (!msgs.empty()) std::fprintf(stderr, "%s", msgs.c_str());
    }
}

// The bits a row's text depends on besides its selector: its operands'
// fields; for the rows that list the whole word, every bit.
uint32_t operand_bits(const rsp::op_row& row) {
    return testgen::lists_whole_word(row) ? ~0u : row.ops.bits();
}

// The words whose group selector takes every value: op, then the SPECIAL
// function, the REGIMM kind, the COP0/COP2 sub-operation, the vector
// function and the vector load/store sub-operation, each with random fields.
std::vector<uint32_t> selector_words(uint32_t seed) {
    using namespace rsp;
    std::mt19937 rng(seed);
    std::vector<uint32_t> words;
    auto fill = [&](uint32_t fixed_mask, uint32_t fixed) {
        for (int i = 0; i < 64; ++i) {
            uint32_t r = uint32_t(rng());
            words.push_back((r & ~fixed_mask) | fixed);
            words.push_back(fixed);  // and with every other field 0
            words.push_back(fixed | (r & ~fixed_mask & operand_bits(dunvik::find_row(fixed))));
        }
    };
    for (uint32_t op = 0; op <= F_OP.mask(); ++op) fill(F_OP.bits(), MKOP(op));
    for (uint32_t fn = 0; fn <= F_FUNCT.mask(); ++fn) {
        fill(F_OP.bits() | F_FUNCT.bits(), MKOP(OP_SPECIAL) | MKFUNCT(fn));
        fill(F_OP.bits() | F_VOP.bits() | F_FUNCT.bits(), MKOP(OP_COP2) | F_VOP.pack(1) | MKFUNCT(fn));
    }
    for (uint32_t v = 0; v <= F_RS.mask(); ++v) {
        fill(F_OP.bits() | F_RT.bits(), MKOP(OP_REGIMM) | MKRT(v));
        fill(F_OP.bits() | F_RS.bits(), MKOP(OP_COP0) | MKRS(v));
        fill(F_OP.bits() | F_RS.bits(), MKOP(OP_COP2) | MKRS(v));
        fill(F_OP.bits() | F_RD.bits(), MKOP(OP_LWC2) | MKRD(v));
        fill(F_OP.bits() | F_RD.bits(), MKOP(OP_SWC2) | MKRD(v));
    }
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    bool all = false, sample = false;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<uint32_t> pcs;
    uint32_t seed = 4099;
    if (const char* s = std::getenv("KOVEL_TEST_SEED")) seed = uint32_t(std::strtoul(s, nullptr, 0));
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--all")) all = true;
        else if (!std::strcmp(argv[i], "--sample")) sample = true;
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = unsigned(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--pc") && i + 1 < argc) pcs.push_back(uint32_t(std::strtoul(argv[++i], nullptr, 0)));
        else {
            std::fprintf(stderr, "usage: %s --all|--sample [--threads N] [--pc ADDR]...\n", argv[0]);
            return 2;
        }
    }
    if (all == sample) {
        std::fprintf(stderr, "%s: give one of --all and --sample\n", argv[0]);
        return 2;
    }
    if (pcs.empty()) pcs = {0x80, 0x04001000};
    if (threads == 0) threads = 1;

    const auto start = std::chrono::steady_clock::now();
    const uint64_t stride = all ? 1 : 4099;
    const std::vector<uint32_t> extra = sample ? selector_words(seed) : std::vector<uint32_t>{};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            std::string source, msgs;
            std::vector<uint8_t> image;
            for (uint32_t pc : pcs) {
                for (uint64_t w = uint64_t(t) * stride; w <= 0xFFFFFFFFull; w += uint64_t(threads) * stride)
                    check(pc, uint32_t(w), source, image, msgs);
                for (size_t i = t; i < extra.size(); i += threads) check(pc, extra[i], source, image, msgs);
            }
        });
    for (std::thread& th : pool) th.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu words checked at %zu start addresses (%llu as .word), %llu did not come back; %.1f s on %u threads (seed %u)\n",
                (unsigned long long)checked.load(), pcs.size(), (unsigned long long)as_words.load(),
                (unsigned long long)failures.load(), secs, threads, seed);
    return failures.load() == 0 ? 0 : 1;
}
