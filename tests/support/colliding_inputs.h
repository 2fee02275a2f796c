// Inputs made to collide in the tables that hold an input's names and
// addresses, built against the fixed hashes those tables once used (written
// out here as the attack model), and plain inputs of the same size. Against
// the fixed hashes every colliding name or target started its probe in one
// short stretch of slots, so that filing or finding it walked past all the
// ones filed before it: the time grew with the square of the input. The
// tests and `make bench` time both kinds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rsp_word.h"

namespace colliding {

// The inverse of an odd number modulo 2^64.
constexpr uint64_t inverse(uint64_t odd) {
    uint64_t x = odd;  // right in the low 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}

// ---- the assembler's name index ----------------------------------------------

// The name index's former hash: eight bytes at a time, each mixed in with a
// multiplication, the length in the seed. The index filed a name at the
// slot that the hash's high half, scaled to the table, gives.
inline uint64_t unkeyed_name_hash(std::string_view name) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    uint64_t h = (uint64_t(name.size()) + 1) * K;
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    if (n) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);  // little-endian, as the index read it
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

// Whether the former index filed `name` in the first 32nd of every table:
// its hash's top 5 bits are clear.
inline bool starts_in_first_32nd(std::string_view name) { return unkeyed_name_hash(name) >> 59 == 0; }

// `count` names that the former index filed in the first 32nd of every
// table, a stretch far shorter than their number, found by trying "c0",
// "c1", ... (one in 32 qualifies).
inline std::vector<std::string> index_colliding_names(size_t count) {
    std::vector<std::string> v;
    for (uint64_t i = 0; v.size() < count; ++i) {
        std::string name = "c" + std::to_string(i);
        if (starts_in_first_32nd(name)) v.push_back(std::move(name));
    }
    return v;
}

// ---- the set that kept the symbol file's writer from writing a name twice --------

// The standard library's hash of a string, which that set used: libstdc++'s
// _Hash_bytes, a variant of MurmurHash2 with a fixed seed.
inline constexpr uint64_t LIB_MUL = 0xc6a4a7935bd1e995ull;
inline constexpr uint64_t LIB_SEED = 0xc70f6907ull;
static_assert(inverse(LIB_MUL) * LIB_MUL == 1);
inline uint64_t shift_mix(uint64_t v) { return v ^ (v >> 47); }  // its own inverse
inline uint64_t library_block(uint64_t w) { return shift_mix(w * LIB_MUL) * LIB_MUL; }
inline uint64_t library_string_hash(std::string_view s) {
    uint64_t h = LIB_SEED ^ (s.size() * LIB_MUL);
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ library_block(w)) * LIB_MUL;
    }
    if (i < s.size()) {
        uint64_t w = 0;
        for (size_t k = s.size(); k-- > i;) w = w << 8 | uint8_t(s[k]);
        h = (h ^ w) * LIB_MUL;
    }
    h = shift_mix(h) * LIB_MUL;
    return shift_mix(h);
}

// A byte that a label and a symbol file record take as part of a name.
inline bool name_byte(uint8_t c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// `count` names of 16 bytes with one and the same library hash: the first
// eight bytes are chosen (a count in base 32, so that no two names are the
// same), and the state after them is carried to a fixed state by the second
// eight, found by running the last block backwards (about one try in ten
// gives eight bytes that are all name bytes).
inline std::vector<std::string> library_colliding_names(size_t count) {
    constexpr uint64_t TARGET = 0x0123456789ABCDEFull;  // the state after both blocks
    constexpr uint64_t BACK = inverse(LIB_MUL);
    const uint64_t start = LIB_SEED ^ (16 * LIB_MUL);
    std::vector<std::string> v;
    for (uint64_t i = 0; v.size() < count; ++i) {
        char name[16];
        uint64_t r = i;
        for (int k = 0; k < 8; ++k, r >>= 5) name[k] = "abcdefghijklmnopqrstuvwxyz012345"[r & 31];
        uint64_t w1;
        std::memcpy(&w1, name, 8);
        const uint64_t after_first = (start ^ library_block(w1)) * LIB_MUL;
        const uint64_t second_block = (TARGET * BACK) ^ after_first;
        const uint64_t w2 = shift_mix(second_block * BACK) * BACK;
        std::memcpy(name + 8, &w2, 8);
        bool usable = true;
        for (int k = 8; k < 16; ++k) usable = usable && name_byte(uint8_t(name[k]));
        if (usable) v.emplace_back(name, 16);
    }
    return v;
}

// `count` names like the colliding ones, with no care for any hash: `prefix`
// and a count, with at least `width` digits.
inline std::vector<std::string> plain_names(size_t count, const std::string& prefix, size_t width = 0) {
    std::vector<std::string> v;
    for (size_t i = 0; i < count; ++i) {
        std::string digits = std::to_string(i);
        if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        v.push_back(prefix + digits);
    }
    return v;
}

// ---- the disassembler's targets outside the image --------------------------------

// Jumps from the first 256 MiB reach these targets.
inline constexpr uint32_t JUMP_REACH = uint32_t(1) << 28;

// The table's former slot of a target: the target times this odd number,
// bits 7 and up of the product's low 32 bits.
inline constexpr uint32_t OLD_TARGET_MUL = 0x9E3779B1u;

// `count` targets outside the image [pc, end) whose product with
// OLD_TARGET_MUL is below 2^24: the products 0, 4, 8, ... run backwards
// through the inverse of OLD_TARGET_MUL to their targets, of which those a
// jump reaches and that lie outside the image are kept (one in sixteen, so
// `count` up to about 260,000). In a table of any size they all start
// within its first 2^17 slots, far fewer than their number.
inline std::vector<uint32_t> colliding_targets(size_t count, uint32_t pc, uint32_t end) {
    const uint32_t back = uint32_t(inverse(OLD_TARGET_MUL));
    std::vector<uint32_t> v;
    for (uint32_t product = 0; v.size() < count; product += 4) {
        const uint32_t target = product * back;
        if (target < JUMP_REACH && !(target >= pc && target < end)) v.push_back(target);
    }
    return v;
}

// `count` targets outside the image [pc, end), spread at random over a
// jump's reach.
inline std::vector<uint32_t> plain_targets(size_t count, uint32_t pc, uint32_t end) {
    std::vector<uint32_t> v;
    uint64_t state = 7;
    while (v.size() < count) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t target = uint32_t(state >> 32) % JUMP_REACH & ~3u;
        if (!(target >= pc && target < end)) v.push_back(target);
    }
    return v;
}

// An image of one j word per target (big-endian).
inline std::vector<uint8_t> jump_image(const std::vector<uint32_t>& targets) {
    std::vector<uint8_t> bytes(4 * targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
        rsp::setU32(&bytes[4 * i], rsp::MKOP(rsp::OP_J) | rsp::jump_field(targets[i]));
    return bytes;
}

// ---- the sources ------------------------------------------------------------------

// A label line for each name.
inline std::string label_lines(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + ":\n";
    return s;
}
// A .word line naming each name.
inline std::string word_lines(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += "\t.word " + n + "\n";
    return s;
}
// A symbol file with a record for each name.
inline std::string symbol_records(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i) s += names[i] + " = " + std::to_string(4 * i) + "\n";
    return s;
}

}  // namespace colliding
