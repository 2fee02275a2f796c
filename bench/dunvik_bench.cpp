// Scaling benchmark of the disassembler core: images of growing size in
// which every word is a branch (as many labels as words), listed in-process;
// each size's time is reported as a ratio to the smallest one, so linear
// cost reads as ratios close to the size ratios (a walk of the label list
// per lookup would square them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "dunvik.h"

namespace {

std::vector<uint8_t> branch_image(size_t words) {
    std::vector<uint8_t> bytes(words * 4);
    const uint32_t word = rsp::OPSPEC(rsp::OP_BEQ) | rsp::MKIMM(0xFFFF);  // a branch to itself
    for (size_t i = 0; i < words; ++i) rsp::setU32(&bytes[i * 4], word);
    return bytes;
}

double seconds_to_list(const std::vector<uint8_t>& bytes, int repeat) {
    double best = 1e30;
    for (int r = 0; r < repeat; ++r) {
        dunvik::listing_sink sink;
        auto t0 = std::chrono::steady_clock::now();
        dunvik::dunvik_buff(bytes.data(), 0x80, bytes.size(), sink);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    const size_t sizes[] = {1 << 16, 1 << 18, 1 << 20};  // words: 256 KiB to 4 MiB
    double base = 0;
    for (size_t n : sizes) {
        double t = seconds_to_list(branch_image(n), 3);
        if (base == 0) base = t;
        std::printf("%8zu words: %.4f s  (x%.1f of %zu words)\n", n, t, t / base, sizes[0]);
    }
    return 0;
}
