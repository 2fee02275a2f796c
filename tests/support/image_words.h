// Images as the programs read and write them: words, most significant byte
// first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// The bytes of `ws`, one word after the other.
inline std::string words(std::initializer_list<uint32_t> ws) {
    std::string s;
    for (uint32_t w : ws)
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char(uint8_t(w >> shift)));
    return s;
}
inline std::string words(const std::vector<uint32_t>& ws) {
    std::string s;
    for (uint32_t w : ws) s += words({w});
    return s;
}

// The word that starts at byte `offset` of `bytes`.
inline uint32_t word_at(const std::string& bytes, size_t offset) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i) w = w << 8 | uint8_t(bytes.at(offset + i));
    return w;
}

// The bytes of an image in hexadecimal, two digits each, one space between
// ("24 08 00 10").
inline std::string hex_of(const std::vector<uint8_t>& image) {
    std::string s;
    char b[4];
    for (uint8_t c : image) {
        std::snprintf(b, sizeof b, "%s%02x", s.empty() ? "" : " ", c);
        s += b;
    }
    return s;
}
