// libFuzzer target: any bytes as an assembly source, assembled in-process.
// The assembler must return (an image, or an error report) for every input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kovel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> image;
    std::string messages, symbols;
    // A small largest image: a far .align is a quick refusal, not a huge allocation.
    int64_t n = kovel::kovel_file(0x80, source, "fuzz.s", image, nullptr, &symbols, messages, 1u << 20);
    if (n >= 0 && size_t(n) != image.size()) __builtin_trap();
    return 0;
}
