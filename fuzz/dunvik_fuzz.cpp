// libFuzzer target: any bytes as an image slice, listed in-process. The first
// four bytes choose the start address, the rest is the image.
#include <cstddef>
#include <cstdint>

#include "dunvik.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t pc = rsp::U32(data);
    dunvik::listing_sink sink;
    dunvik::dunvik_buff(data + 4, pc, size - 4, sink);
    return 0;
}
