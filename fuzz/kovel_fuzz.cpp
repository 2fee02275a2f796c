// libFuzzer target: any bytes as an assembly source, assembled in-process.
// The assembler must return (an image, or an error report) for every input;
// the listing of an image has one numbered row for each line of the source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kovel.h"
#include "listing_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> image;
    std::string messages, symbols, listing;
    // A small largest image: a far .align is a quick refusal, not a huge allocation.
    int64_t n = kovel::kovel_file(0x80, source, "fuzz.s", image, nullptr, &symbols, messages,
                                  {.image_max = 1u << 20, .listing_out = &listing});
    if (n >= 0 && size_t(n) != image.size()) __builtin_trap();
    if (n < 0) return 0;
    size_t lines = 0;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    if (size > 0 && data[size - 1] != '\n') ++lines;
    if (numbered_listing_rows(listing) != lines) __builtin_trap();
    return 0;
}
