// Seeds of the randomised tests. Every such test draws its cases from fixed
// seeds of its own, so that each run checks the same cases; the environment
// variable KOVEL_TEST_SEED=N puts N in place of every one of them. A test
// names the seed it runs with in SCOPED_TRACE(seed_trace(seed)), so that a
// failure says how to repeat it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

inline constexpr const char* TEST_SEED_VARIABLE = "KOVEL_TEST_SEED";

// The seed set in the environment; false when there is none. A value that is
// no unsigned 32-bit number fails the calling test.
inline bool environment_seed(uint32_t& seed) {
    const char* text = std::getenv(TEST_SEED_VARIABLE);
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > UINT32_MAX || std::string(text).find('-') != std::string::npos) {
        ADD_FAILURE() << TEST_SEED_VARIABLE << "=`" << text << "' is not an unsigned 32-bit number";
        return false;
    }
    seed = uint32_t(v);
    return true;
}

// `fixed`, or the seed of the environment.
inline uint32_t test_seed(uint32_t fixed) {
    uint32_t seed = fixed;
    environment_seed(seed);
    return seed;
}

// The fixed seeds of a test that runs several, or the one seed of the
// environment.
inline std::vector<uint32_t> test_seeds(std::initializer_list<uint32_t> fixed) {
    uint32_t seed;
    if (environment_seed(seed)) return {seed};
    return fixed;
}

// What a failure report names: the setting that repeats the run.
inline std::string seed_trace(uint32_t seed) { return std::string(TEST_SEED_VARIABLE) + "=" + std::to_string(seed); }
