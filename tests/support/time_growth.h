// How a run's time grows with its input: the best of a few runs of a
// source four times as large against the best of the same runs of the
// smaller one, measured in the same run of the test (a ratio, never a
// time). A program that takes time in proportion to its input gives about
// 4; one that takes time in proportion to its square, about 16.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "kovel.h"

namespace testgen {

// Seconds that kovel_file takes on `source` from 0x80, which must assemble.
inline double assembly_seconds(const std::string& source) {
    std::vector<uint8_t> image;
    std::string messages;
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t size = kovel::kovel_file(0x80, source, "t.s", image, nullptr, nullptr, messages);
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_GE(size, 0) << messages.substr(0, 400);
    return std::chrono::duration<double>(t1 - t0).count();
}

// The best time of `large` over the best time of `small`, three rounds
// each, alternating, after one run that warms the caches and the allocator.
inline double time_growth(const std::string& small, const std::string& large) {
    assembly_seconds(small);
    double best_small = 1e9, best_large = 1e9;
    for (int round = 0; round < 3; ++round) {
        best_small = std::min(best_small, assembly_seconds(small));
        best_large = std::min(best_large, assembly_seconds(large));
    }
    return best_large / best_small;
}

}  // namespace testgen
