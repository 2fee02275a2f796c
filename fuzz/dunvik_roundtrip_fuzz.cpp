// libFuzzer target: any bytes as an image slice, the first four the start
// address, and after it optionally data ranges and symbol files (as for
// dunvik_fuzz). The slice is listed as `dunvik -r` lists it and the listing
// assembled in-process at the same address, as `kovel -e` does: it must give
// back exactly the listed bytes, without a message, whatever names the
// labels took and whatever lies in data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dunvik.h"
#include "dunvik_fuzz_input.h"
#include "kovel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dunvik_fuzz_input in;
    if (!in.parse(data, size)) return 0;
    const uint32_t pc = in.pc;
    const uint8_t* const bytes = in.image;
    const size_t n = in.image_size;
    dunvik::listing_sink listing;
    dunvik::dunvik_buff(bytes, pc, n, listing, dunvik::listing_mode::reassemble, in.has_extras ? &in.extras : nullptr);

    std::vector<uint8_t> image;
    std::string messages;
    const int64_t got =
        kovel::kovel_file(pc, listing.text, "listing.s", image, nullptr, nullptr, messages, {.image_max = 1u << 20});
    if (got == int64_t(n) && messages.empty() && (n == 0 || std::memcmp(image.data(), bytes, n) == 0)) return 0;

    // The first byte that differs, the messages and the listing, then the finding.
    size_t at = 0;
    while (at < n && at < image.size() && image[at] == bytes[at]) ++at;
    std::fprintf(stderr, "start 0x%08X, %zu bytes: assembled %lld bytes, first difference at byte %zu\n%s%s",
                 unsigned(pc), n, static_cast<long long>(got), at, messages.c_str(), listing.text.c_str());
    __builtin_trap();
}
