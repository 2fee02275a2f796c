// Keyed hashes for the tables that hold what an input names: the assembler's
// name index and the disassembler's targets outside the image. The key is
// drawn at random once per process, so that no input can be chosen to make
// its names or targets fall into one run of slots (with a fixed hash, such
// inputs make the time grow with the square of their size). A table made
// with the key keeps it for its life. Nothing a program writes depends on
// the key: no table is read in the order of its slots.
//
// Both hashes multiply two 64-bit words, each mixed with the key, into 128
// bits and fold the halves together: a name of up to 16 bytes costs two such
// products, an address two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct hash_key {
    uint64_t word[4];
};

// The key for tables made from now on: one drawn at random (getrandom, or
// the clocks, the process number and an address where that fails) at the
// first call.
hash_key process_hash_key();

// Makes the key for tables made from now on the one that `seed` gives, so
// that a test can run the same work under keys of its choice; tables made
// before keep theirs. The programs never call it.
void set_process_hash_key(uint64_t seed);

namespace keyed_hash_detail {

inline uint64_t fold_product(uint64_t a, uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return uint64_t(p) ^ uint64_t(p >> 64);
}

inline uint64_t read64(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline uint64_t read32(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace keyed_hash_detail

// The hash of the bytes of `s` under `key`. Up to 16 bytes are read as two
// words (overlapping when fewer; the length is mixed in, so that the two
// words and the length tell the bytes); longer texts first fold 16 bytes at
// a time into the seed word.
inline uint64_t keyed_hash(std::string_view s, const hash_key& key) {
    using namespace keyed_hash_detail;
    const char* p = s.data();
    const size_t n = s.size();
    uint64_t seed = key.word[0], a, b;
    if (n <= 16) {
        if (n >= 8) {
            a = read64(p);
            b = read64(p + n - 8);
        } else if (n >= 4) {
            a = read32(p);
            b = read32(p + n - 4);
        } else if (n > 0) {
            a = uint64_t(uint8_t(p[0])) << 16 | uint64_t(uint8_t(p[n >> 1])) << 8 | uint8_t(p[n - 1]);
            b = 0;
        } else {
            a = b = 0;
        }
    } else {
        size_t left = n;
        for (; left > 16; left -= 16, p += 16) seed = fold_product(read64(p) ^ key.word[1], read64(p + 8) ^ seed);
        a = read64(p + left - 16);
        b = read64(p + left - 8);
    }
    const unsigned __int128 m = static_cast<unsigned __int128>(a ^ key.word[1]) * (b ^ seed);
    return fold_product(uint64_t(m) ^ key.word[2] ^ n, uint64_t(m >> 64) ^ key.word[3]);
}

// The hash of the 32-bit number `v` under `key`.
inline uint64_t keyed_hash(uint32_t v, const hash_key& key) {
    using namespace keyed_hash_detail;
    return fold_product(fold_product(v ^ key.word[0], key.word[1] | 1) ^ key.word[2], key.word[3] | 1);
}
