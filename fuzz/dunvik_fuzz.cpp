// libFuzzer target: any bytes as an image slice, listed in-process. The first
// four bytes choose the start address, the rest is the image, and after it
// optionally data ranges and symbol files (dunvik_fuzz_input.h). Properties:
// the listing returns for every input; every name it leaves out has a fault.
#include <cstddef>
#include <cstdint>

#include "dunvik.h"
#include "dunvik_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dunvik_fuzz_input in;
    if (!in.parse(data, size)) return 0;
    dunvik::listing_sink sink;
    dunvik::dunvik_buff(in.image, in.pc, in.image_size, sink, dunvik::listing_mode::standard,
                        in.has_extras ? &in.extras : nullptr);
    for (const dunvik::unused_name& u : in.extras.unused)
        if (u.fault == dunvik::name_fault::none) __builtin_trap();
    return 0;
}
