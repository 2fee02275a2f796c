#include "keyed_hash.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace {

// splitmix64: spreads a seed over the key's words.
uint64_t next_word(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

hash_key key_from_seed(uint64_t seed) {
    hash_key key;
    for (uint64_t& w : key.word) w = next_word(seed);
    return key;
}

hash_key random_key() {
    hash_key key;
    if (getrandom(key.word, sizeof key.word, GRND_NONBLOCK) == ssize_t(sizeof key.word)) return key;
    // No random bytes to be had (a kernel without getrandom, or its pool
    // not ready yet): what differs from one run to the next.
    timespec wall{}, mono{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    const int local = 0;
    uint64_t state = uint64_t(wall.tv_sec) * 1000000007u ^ uint64_t(wall.tv_nsec);
    state = next_word(state) ^ uint64_t(mono.tv_sec) << 30 ^ uint64_t(mono.tv_nsec);
    state = next_word(state) ^ uint64_t(getpid()) ^ reinterpret_cast<uintptr_t>(&local);
    return key_from_seed(state);
}

hash_key& stored_key() {
    static hash_key key = random_key();
    return key;
}

}  // namespace

hash_key process_hash_key() { return stored_key(); }

void set_process_hash_key(uint64_t seed) { stored_key() = key_from_seed(seed); }
