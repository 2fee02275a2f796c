// Scaling benchmark of the assembler core: sources of growing size, timed
// in-process; reports each size's time as a ratio to the smallest one, so
// that linear cost reads as ratios close to the size ratios.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kovel.h"

namespace {

// `labels` labels, each with a word that refers back to an earlier label and
// an instruction.
std::string source_with_labels(int labels) {
    std::string s;
    s.reserve(size_t(labels) * 48);
    for (int i = 0; i < labels; ++i) {
        s += "label_" + std::to_string(i) + ": nop\n";
        s += "\t.word label_" + std::to_string(i / 2) + "\n";
    }
    return s;
}

double seconds_to_assemble(const std::string& source, int repeat) {
    double best = 1e9;
    for (int r = 0; r < repeat; ++r) {
        std::vector<uint8_t> image;
        std::string messages;
        auto t0 = std::chrono::steady_clock::now();
        int64_t size = kovel::kovel_file(0x80, source, "bench.s", image, nullptr, nullptr, messages);
        auto t1 = std::chrono::steady_clock::now();
        if (size < 0) {
            std::fprintf(stderr, "assembly failed:\n%s", messages.c_str());
            return -1;
        }
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    const int sizes[] = {10000, 100000, 1000000};
    double base = 0;
    for (int n : sizes) {
        std::string src = source_with_labels(n);
        double t = seconds_to_assemble(src, 3);
        if (t < 0) return 1;
        if (base == 0) base = t;
        std::printf("%8d labels: %.4f s  (x%.1f of %d labels)\n", n, t, t / base, sizes[0]);
    }
    return 0;
}
